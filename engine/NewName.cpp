#include "engine/NewName.h"

#include <unicode/utf8.h>

#include "platform/CodePage.h"

namespace corvane {
namespace {

bool HoldsControlCharacter(std::string_view utf8) {
  const auto length = static_cast<int32_t>(utf8.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(utf8.data(), i, length, c);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
      return true;  // a malformed sequence (c < 0) cannot stand either
  }
  return false;
}

}  // namespace

NewName ToNewName(std::string built) {
  NewName name;
  name.Logged = LogText(built);
  name.Allowed = !HoldsControlCharacter(built);
  name.Disk = std::move(built);
  return name;
}

std::string LogText(std::string_view utf8) {
  return platform::Utf8ToCp1251(utf8.substr(0, utf8.find('\0')));
}

bool LongerThanTitle(std::string_view diskName, std::string_view title) {
  return platform::CharacterCount(platform::ValidUtf8(diskName)) >
         platform::CharacterCount(title) + 4;
}

}  // namespace corvane
