#pragma once

#include <string>
#include <string_view>

// Letter case of Windows-1251 names: Latin A..Z, Russian А..Я and Ё only; every other code
// (Ukrainian and Belarusian letters included) is left as it is and ends a word.
namespace corvane {

std::string LowerCase1251(std::string_view text);
char UpperCase1251(char c);

// The characters that continue a word for case correction.
struct WordCharSet {
  bool Contains(char c) const;
};
inline constexpr WordCharSet WordChars{};

}  // namespace corvane
