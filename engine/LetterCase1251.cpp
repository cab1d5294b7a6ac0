/*
 * Maps case byte by byte, so a text keeps its length: Latin and Russian letters shift by 32, while
 * Ё, outside those ranges, has its own pair.
 */
#include "engine/LetterCase1251.h"

namespace corvane {
namespace {

constexpr unsigned char kCapitalYo = 168;  // Ё
constexpr unsigned char kSmallYo = 184;    // ё

unsigned char Code(char c) {
  // Where char is signed, codes from 128 up are negative and would fail the range tests without
  // this cast.
  return static_cast<unsigned char>(c);
}

}  // namespace

std::string LowerCase1251(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const unsigned char u = Code(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 192 && u <= 223))
      c = static_cast<char>(u + 32);
    else if (u == kCapitalYo)
      c = static_cast<char>(kSmallYo);
  }
  return out;
}

char UpperCase1251(char c) {
  const unsigned char u = Code(c);
  if ((u >= 'a' && u <= 'z') || u >= 224)
    return static_cast<char>(u - 32);
  if (u == kSmallYo)
    return static_cast<char>(kCapitalYo);
  return c;
}

bool WordCharSet::Contains(char c) const {
  const unsigned char u = Code(c);
  return u == '\'' || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == kCapitalYo ||
         u == kSmallYo || u >= 192;
}

}  // namespace corvane
