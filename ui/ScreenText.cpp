/*
 * Converts through UTF-8 in both directions, since QString and the code page helpers have that
 * encoding in common.
 */
#include "ui/ScreenText.h"

#include "platform/CodePage.h"

namespace corvane {

QString ScreenText(std::string_view cp1251) {
  return QString::fromStdString(platform::Cp1251ToUtf8(cp1251));
}

QString ScreenText(int language, TextId id) {
  return ScreenText(Text(language, id));
}

std::string AnsiText(const QString& text) {
  return platform::Utf8ToCp1251(text.toStdString());
}

}  // namespace corvane
