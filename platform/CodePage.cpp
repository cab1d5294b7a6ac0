/*
 * Converts text between Windows-1251, UTF-8 and UTF-16 through ICU, and checks and cleans UTF-8.
 * The Windows-1251 conversions share one converter per thread, reset before each use, and the way
 * between UTF-8 and Windows-1251 goes through UTF-16. The converter also decodes the 256 single
 * bytes once into a table, whose sorted upper half tells whether the code page has a character.
 * The Unicode clean-up uses that answer to decide which invisible characters to drop.
 */
#include "platform/CodePage.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "platform/IoError.h"

namespace corvane::platform {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// ICU converters keep state and are not shareable between threads; one per thread is cheap.
UConverter& Cp1251() {
  thread_local Converter conv = [] {
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open("windows-1251", &status));
    if (U_FAILURE(status))
      throw IoError("ICU has no windows-1251 converter");
    // One byte, so a replaced character never makes the output longer than the UTF-16 input;
    // Utf16ToCp1251 sizes its buffer by that.
    ucnv_setSubstChars(c.get(), "?", 1, &status);
    return c;
  }();
  return *conv;
}

bool IsAscii(std::string_view s) {
  unsigned char any = 0;  // no early exit: the loop vectorises, and most texts are ASCII
  for (char c : s)
    any |= static_cast<unsigned char>(c);
  // A high bit in one byte survives the OR: 0x61 | 0xD0 is 0xF1. Empty text counts as ASCII.
  return any < 0x80;
}

// The characters of bytes 128..255, sorted, for the membership test.
const std::array<char16_t, 128>& UpperHalf() {
  static const std::array<char16_t, 128> table = [] {
    std::array<char16_t, 128> t{};
    std::copy(Cp1251Characters().begin() + 128, Cp1251Characters().end(), t.begin());
    // Byte order is not character order: 0x82 is U+201A but 0x83 is U+0453, and binary_search
    // needs ascending values.
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

// Invisible format characters that the Windows-1251 converter skips rather than map to '?'.
bool Dropped(UChar32 c) {
  // The soft hyphen U+00AD is ignorable too, but Windows-1251 has it, so it stays; U+200B goes.
  return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) &&
         !InCp1251(static_cast<char32_t>(c));
}

void AppendUtf8(std::string& out, UChar32 c) {
  char buffer[U8_MAX_LENGTH];
  int32_t n = 0;
  // The macro checks nothing, so callers must first filter out negative values and surrogates, as
  // both do.
  U8_APPEND_UNSAFE(buffer, n, c);
  out.append(buffer, static_cast<std::size_t>(n));
}

// Valid UTF-8 from `bytes`: a malformed sequence becomes '?'; with `drop`, invisible format
// characters go.
std::string CleanUtf8(std::string_view bytes, bool drop) {
  if (IsAscii(bytes))
    return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  const auto length = static_cast<int32_t>(bytes.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    // Moves i past the character or the malformed sequence, at least one byte, so the loop ends; c
    // is negative for the latter.
    U8_NEXT(bytes.data(), i, length, c);
    if (c < 0)
      out.push_back('?');
    else if (!drop || !Dropped(c))
      AppendUtf8(out, c);
  }
  return out;
}

}  // namespace

std::size_t CharacterCount(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // not a continuation byte
  }));
}

bool InCp1251(char32_t c) {
  if (c < 128)
    return true;
  const auto& upper = UpperHalf();
  // The comparison is made in 32 bits, so U+10416 does not pass for U+0416.
  return std::binary_search(upper.begin(), upper.end(), c);
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  const auto length = static_cast<int32_t>(utf16.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    // Joins a surrogate pair into one character; an unpaired half comes back as itself, which the
    // next test catches.
    U16_NEXT(utf16.data(), i, length, c);
    if (U_IS_SURROGATE(c))
      out.push_back('?');
    else if (!Dropped(c))
      AppendUtf8(out, c);
  }
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  if (IsAscii(bytes))
    return true;
  const auto length = static_cast<int32_t>(bytes.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes.data(), i, length, c);
    if (c < 0)
      return false;
  }
  return true;
}

std::string Utf8ToUtf8(std::string_view utf8) {
  return CleanUtf8(utf8, true);
}

std::string ValidUtf8(std::string_view bytes) {
  return CleanUtf8(bytes, false);
}

const std::array<char16_t, 256>& Cp1251Characters() {
  static const std::array<char16_t, 256> table = [] {
    std::array<char, 256> bytes;
    for (int i = 0; i < 256; ++i)
      bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
    std::array<char16_t, 256> chars{};
    UErrorCode status = U_ZERO_ERROR;
    UConverter& conv = Cp1251();
    ucnv_reset(&conv);
    // All 256 units are filled, leaving no room for a final NUL; ICU reports that as a warning,
    // which U_FAILURE does not count.
    ucnv_toUChars(&conv, chars.data(), 256, bytes.data(), 256, &status);
    if (U_FAILURE(status))
      throw IoError("Windows-1251 conversion failed");
    return chars;
  }();
  return table;
}

std::string Utf16ToCp1251(std::u16string_view utf16) {
  std::string out(utf16.size() + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  UConverter& conv = Cp1251();
  ucnv_reset(&conv);
  const int32_t n = ucnv_fromUChars(&conv, out.data(), static_cast<int32_t>(out.size()),
                                    utf16.data(), static_cast<int32_t>(utf16.size()), &status);
  if (U_FAILURE(status))
    throw IoError("Windows-1251 conversion failed");
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Utf8ToCp1251(std::string_view utf8) {
  if (IsAscii(utf8))
    return std::string(utf8);
  // Enough room: a two-byte sequence gives one unit, a four-byte one two; the extra unit takes the
  // final NUL.
  std::u16string wide(utf8.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  // U+FFFD stands in for each malformed sequence and then maps to '?'.
  u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status))
    throw IoError("UTF-8 conversion failed");
  // Cut to length first, or the unused NUL units would be converted as text.
  wide.resize(static_cast<size_t>(length));
  return Utf16ToCp1251(wide);
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
  if (IsAscii(cp1251))
    return std::string(cp1251);
  std::u16string wide(cp1251.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  UConverter& conv = Cp1251();
  ucnv_reset(&conv);
  const int32_t n = ucnv_toUChars(&conv, wide.data(), static_cast<int32_t>(wide.size()),
                                  cp1251.data(), static_cast<int32_t>(cp1251.size()), &status);
  if (U_FAILURE(status))
    throw IoError("Windows-1251 conversion failed");
  // Windows-1251 characters all lie below U+10000 and take at most three bytes: the euro sign,
  // byte 0x88, becomes E2 82 AC.
  std::string out(static_cast<size_t>(n) * 3 + 1, '\0');
  int32_t length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, wide.data(), n, 0xFFFD,
                     nullptr, &status);
  if (U_FAILURE(status))
    throw IoError("UTF-8 conversion failed");
  out.resize(static_cast<size_t>(length));
  return out;
}

}  // namespace corvane::platform
