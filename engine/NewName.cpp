#include "engine/NewName.h"

#include "platform/CodePage.h"

namespace corvane {
NewName ToNewName(std::string built) {
  NewName name;
  name.Logged = LogText(built);
  name.Disk = std::move(built);
  return name;
}

std::string LogText(std::string_view utf8) {
  return platform::Utf8ToCp1251(utf8.substr(0, utf8.find('\0')));
}

bool LongerThanTitle(std::string_view diskName, std::string_view title) {
  // A byte that is not UTF-8 counts as one character, as the '?' that shows it.
  const std::size_t nameLength = platform::IsValidUtf8(diskName)
                                     ? platform::CharacterCount(diskName)
                                     : platform::CharacterCount(platform::ValidUtf8(diskName));
  return nameLength > platform::CharacterCount(title) + 4;
}

}  // namespace corvane
