#pragma once

#include <QString>
#include <functional>
#include <string_view>

class QWidget;

namespace corvane {

inline constexpr char kApplicationTitle[] = "Corvane";

// The one place that shows a failure no handler caught: a message box captioned with the
// application's title, an error icon and OK. The message gets a full stop when its last
// character's code is above that of the full stop.
// A failure caused by a file names it on a second line (`file`: disk bytes; empty: none).
QString FailureText(std::string_view message);
void ShowFailure(QWidget* owner, std::string_view message, std::string_view file = {});

// Tests replace how the text reaches the user; an empty presenter restores the message box.
// `file` is the second line as shown, empty when the failure names no file.
using FailurePresenter =
    std::function<void(QWidget* owner, const QString& text, const QString& file)>;
void SetFailurePresenter(FailurePresenter presenter);

}  // namespace corvane
