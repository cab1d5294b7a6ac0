#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "engine/NamingOptions.h"
#include "engine/TagInfo.h"

namespace corvane {

// The character each byte stands for when a tag's single-byte text is ISO-8859-1. Bytes
// 0x80-0x9F, control characters there, are taken as Windows-1252 has them (taggers on
// Windows write "Don’t" so); the five that Windows-1252 leaves free stay controls.
const std::array<char16_t, 256>& Latin1Characters();

// Single-byte tag bytes as UTF-8 in the given encoding (Automatic: as ChooseSingleByte
// decides for these bytes alone). ASCII is taken as it is.
std::string SingleByteToUtf8(std::string_view bytes, SingleByteEncoding encoding);

// Which encoding the single-byte texts of one tag were written in, judged over all of them
// together: Windows-1251 unless the Latin reading is plainly the better one (a tie, ASCII
// alone and nothing at all are Windows-1251). Never returns Automatic.
SingleByteEncoding ChooseSingleByte(std::span<const std::string_view> texts);

// The fields of one tag that hold single-byte bytes (ID3v1 fields, frames of encoding 0).
// They stay bytes until the whole tag is read, so that the automatic choice weighs them
// together, and are then all decoded the same way: the one place where such bytes become
// text.
class SingleByteFields {
 public:
  void Add(std::string TagInfo::*field);
  // Turns the fields' bytes into UTF-8 in place.
  void Decode(TagInfo& info, SingleByteEncoding encoding) const;

 private:
  std::array<std::string TagInfo::*, 8> fields_{};
  std::size_t count_ = 0;
};

}  // namespace corvane
