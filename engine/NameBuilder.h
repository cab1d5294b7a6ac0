#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/NamingOptions.h"

namespace corvane {

// The new file name (no folder part, ending in ".mp3") from a file's tag texts: optional
// number, optional author (the artist, or the folder's own name), the title; characters a
// file name may not hold become '_', and FixCase capitalises each word. All texts are UTF-8
// (bytes that are not become '?'), and so is the name, with every character. `number` is the
// track or the file's position; `count` the folder's list size, which sets the number's width.
// Reads AddAuthor, DirAsAuthor, Numbering and FixCase.
std::string BuildName(std::string_view title, std::string_view artist, std::string_view folder,
                      std::string_view number, std::size_t count, const NamingOptions& options);

// Pieces of the name shared with the pattern's names.
// The last part of the folder path, trimmed: "C:\Music\best\" gives "best".
std::string FolderName(std::string_view folder);
// The number with leading zeros to the width of `count`'s digits, at least 2; never cut.
std::string PaddedNumber(std::string_view number, std::size_t count);
// `text` itself when it is valid UTF-8, else a copy with '?' for what is not, kept in `store`.
std::string_view ValidText(std::string_view text, std::string& store);

}  // namespace corvane
