#pragma once

#include <array>
#include <string>
#include <string_view>

// The program's texts are single-byte Windows-1251 strings; these convert at the edges
// (disk names in UTF-8, screen texts, tag frames in Unicode encodings). When ICU itself fails
// (no converter), they throw IoError, the program's one failure type.
namespace corvane::platform {

// Characters that Windows-1251 lacks, and bytes that are not valid UTF-8, become '?';
// invisible format characters (U+FEFF, U+200B and the like) are dropped.
std::string Utf8ToCp1251(std::string_view utf8);
std::string Cp1251ToUtf8(std::string_view cp1251);
// UTF-16 code units; unpaired surrogates and characters outside Windows-1251 become '?'.
std::string Utf16ToCp1251(std::u16string_view utf16);
// The character of each Windows-1251 byte, for conversions done byte by byte.
const std::array<char16_t, 256>& Cp1251Characters();

// Tag texts in Unicode, as UTF-8 with every character: unpaired surrogates and bytes that are
// not valid UTF-8 become '?', and the invisible format characters that Utf8ToCp1251 drops are
// dropped here too, so both views of a text hold the same characters.
std::string Utf16ToUtf8(std::u16string_view utf16);
std::string Utf8ToUtf8(std::string_view utf8);
// Disk bytes as valid UTF-8 for the screen: each malformed sequence becomes '?'.
bool IsValidUtf8(std::string_view bytes);
std::string ValidUtf8(std::string_view bytes);
// Characters, not bytes, of valid UTF-8.
std::size_t CharacterCount(std::string_view utf8);
// Whether Windows-1251 has the character.
bool InCp1251(char32_t c);

}  // namespace corvane::platform
