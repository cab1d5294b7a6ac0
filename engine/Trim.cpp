/*
 * Both trims share one scan from each end; blank text gives an empty result.
 */
#include "engine/Trim.h"

namespace corvane {
namespace {
bool IsBlank(char c) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and non-ASCII
  // letters would be trimmed.
  return static_cast<unsigned char>(c) <= 32;
}
}  // namespace

std::string Trim(std::string_view text) {
  return std::string(TrimmedView(text));
}

std::string_view TrimmedView(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin]))
    ++begin;
  while (end > begin && IsBlank(text[end - 1]))
    --end;
  return text.substr(begin, end - begin);
}

}  // namespace corvane
