#pragma once

// Letter case of names, one character at a time. Characters of Windows-1251 follow its rules:
// Latin A..Z, Russian А..Я and Ё are mapped, every other one of its codes (Ukrainian and
// Belarusian letters included) is left as it is and ends a word. A letter outside
// Windows-1251 is cased by ICU's simple case mapping and continues a word, as do the marks
// that combine with it.
#include <string>
#include <string_view>

namespace corvane {

char32_t LowerCaseChar(char32_t c);
// The form that starts a word: upper case, or title case for the letters that have one.
char32_t WordStartChar(char32_t c);
bool IsWordChar(char32_t c);

// Lower case, then each character that follows no word character starts a word. `name` is
// valid UTF-8; ASCII, the common case, takes the short way.
std::string CapitaliseWords(std::string_view name);

}  // namespace corvane
