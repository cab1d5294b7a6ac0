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
QString FailureText(std::string_view message);
void ShowFailure(QWidget* owner, std::string_view message);

// Tests replace how the text reaches the user; an empty presenter restores the message box.
using FailurePresenter = std::function<void(QWidget* owner, const QString& text)>;
void SetFailurePresenter(FailurePresenter presenter);

}  // namespace corvane
