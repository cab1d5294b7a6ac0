/*
 * Cases names by code point: Latin and Russian letters by an offset of 32, Ё by its own pair,
 * characters Windows-1251 lacks through ICU. CapitaliseWords lowers each character, then raises it
 * if no word character came before. ASCII bytes take a branch of their own that repeats these
 * rules without decoding.
 */
#include "engine/LetterCase.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "platform/CodePage.h"

namespace corvane {
namespace {

constexpr char32_t kCapitalYo = U'\u0401';  // Ё, 168 in Windows-1251
constexpr char32_t kSmallYo = U'\u0451';    // ё, 184
constexpr char32_t kCapitalA = U'\u0410';   // А..Я, 192..223
constexpr char32_t kSmallA = U'\u0430';     // а..я, 224..255
constexpr char32_t kSmallYa = U'\u044F';

bool IsCapitalRussian(char32_t c) {
  // The small letters follow Я directly, so а itself is the excluded upper bound.
  return c >= kCapitalA && c < kSmallA;
}
bool IsSmallRussian(char32_t c) {
  return c >= kSmallA && c <= kSmallYa;
}

// Outside Windows-1251: ICU decides.
bool IsOther(char32_t c) {
  return c >= 128 && !platform::InCp1251(c);
}

}  // namespace

char32_t LowerCaseChar(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || IsCapitalRussian(c))
    return c + 32;
  // Ё needs its own test: its two forms lie 80 apart, not 32, and outside the А..я range.
  if (c == kCapitalYo)
    return kSmallYo;
  if (IsOther(c))
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
  return c;
}

char32_t WordStartChar(char32_t c) {
  if ((c >= 'a' && c <= 'z') || IsSmallRussian(c))
    return c - 32;
  if (c == kSmallYo)
    return kCapitalYo;
  if (IsOther(c))
    return static_cast<char32_t>(u_totitle(static_cast<UChar32>(c)));
  return c;
}

bool IsWordChar(char32_t c) {
  if (c < 128)
    return c == '\'' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (c == kCapitalYo || c == kSmallYo || (c >= kCapitalA && c <= kSmallYa))
    return true;
  if (!IsOther(c))
    return false;
  // Marks count as well as letters, so a combining accent does not end a word and capitalise the
  // letter after it.
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

namespace {

void Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
    return;
  }
  char buffer[U8_MAX_LENGTH];
  int32_t n = 0;
  U8_APPEND_UNSAFE(buffer, n, static_cast<UChar32>(c));
  out.append(buffer, static_cast<std::size_t>(n));
}

}  // namespace

std::string CapitaliseWords(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  bool inWord = false;
  const auto length = static_cast<int32_t>(name.size());
  for (int32_t i = 0; i < length;) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x80) {
      ++i;
      char c = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 32) : static_cast<char>(byte);
      const bool letter = c >= 'a' && c <= 'z';
      if (!inWord && letter)
        c = static_cast<char>(c - 32);
      out.push_back(c);
      // An apostrophe keeps the word open: "DON'T" gives "Don't", and a leading one leaves "'tis"
      // in lower case.
      inWord = letter || c == '\'';
      continue;
    }
    UChar32 read;
    // Moves `i` past the whole character without checking bounds or form, so a cut-off sequence at
    // the end would read beyond `name`.
    U8_NEXT_UNSAFE(name.data(), i, read);
    const char32_t lower = LowerCaseChar(static_cast<char32_t>(read));
    Append(out, inWord ? lower : WordStartChar(lower));
    inWord = IsWordChar(lower);
  }
  return out;
}

}  // namespace corvane
