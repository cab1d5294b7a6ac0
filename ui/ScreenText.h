#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "engine/TextTable.h"

namespace corvane {

// The program's texts are Windows-1251 bytes; the screen shows QStrings.
QString ScreenText(std::string_view cp1251);
// The text of `id` in `language`, ready for a caption.
QString ScreenText(int language, TextId id);
// A screen text as Windows-1251 bytes; characters it lacks become '?'.
std::string AnsiText(const QString& text);

}  // namespace corvane
