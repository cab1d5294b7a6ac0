#include "engine/FileNaming.h"

#include "engine/NameBuilder.h"
#include "engine/Trim.h"
#include "platform/CodePage.h"

namespace corvane {
namespace {

// The track number as given in the tag: "3/12" gives "3".
std::string TrackNumber(const std::string& track) {
  std::string t = Trim(track);
  std::size_t cut = t.find('/');
  if (cut == std::string::npos)
    cut = t.find('\\');
  if (cut != std::string::npos)
    t = Trim(t.substr(0, cut));
  return t;
}

}  // namespace

std::string Shown(std::string_view text) {
  return std::string(text.substr(0, text.find('\0')));
}

FileNaming NameFile(const std::string& text, TagResult tags, const std::string& folderText,
                    std::size_t position, std::size_t count, const NamingOptions& options) {
  FileNaming result;
  if (!tags.Found) {
    result.What = FileNaming::Kind::NoTag;
    return result;
  }
  result.Tags = std::move(tags.Info);
  const TagInfo& info = result.Tags;
  if (info.Title.empty() && info.Artist.empty()) {
    result.What = FileNaming::Kind::NothingToName;
    return result;
  }
  if (options.ShortOnly && text.size() > info.Title.size() + 4) {
    result.What = FileNaming::Kind::TooLong;
    return result;
  }
  std::string number = options.TrackFromTags ? TrackNumber(info.Track) : std::string();
  if (number.empty())
    number = std::to_string(position);
  result.What = FileNaming::Kind::Named;
  result.NewName = BuildName(info.Title, info.Artist, folderText, number, count, options);
  result.NewDisk = platform::Cp1251ToUtf8(result.NewName);
  return result;
}

}  // namespace corvane
