/*
 * Decides what becomes of one file from its tag: the skip checks come first, in a fixed order, and
 * only a file that passes them has a name built, from title and artist or from the pattern. A
 * skipped file leaves with both name fields empty, and its kind tells why.
 */
#include "engine/FileNaming.h"

#include "engine/NameBuilder.h"
#include "engine/NewName.h"
#include "engine/Trim.h"

namespace corvane {
namespace {

// The track number as given in the tag: "3/12" gives "3".
std::string TrackNumber(const std::string& track) {
  std::string t = Trim(track);
  std::size_t cut = t.find('/');
  if (cut == std::string::npos)
    cut = t.find('\\');
  // The second trim drops blanks before the separator: " 3 / 12 " gives "3", while "/12" gives an
  // empty text.
  if (cut != std::string::npos)
    t = Trim(t.substr(0, cut));
  return t;
}

}  // namespace

FileNaming NameFile(const std::string& diskName, TagResult tags, const std::string& folder,
                    std::size_t position, std::size_t count, const NamingOptions& options,
                    const NamePattern& pattern) {
  FileNaming result;
  if (!tags.Found) {
    result.What = FileNaming::Kind::NoTag;
    return result;
  }
  // Moved before the other checks, so that a file skipped by them still carries its tags; from
  // here on they are read from the result, as the argument has been emptied.
  result.Tags = std::move(tags.Info);
  const TagInfo& info = result.Tags;
  if (info.Title.empty() && info.Artist.empty()) {
    result.What = FileNaming::Kind::NothingToName;
    return result;
  }
  if (options.ShortOnly && LongerThanTitle(diskName, info.Title)) {
    result.What = FileNaming::Kind::TooLong;
    return result;
  }
  std::string number = options.TrackFromTags ? TrackNumber(info.Track) : std::string();
  // A missing or blank track falls back to the file's place in the list: "/12" at position 7 gives
  // "7".
  if (number.empty())
    number = std::to_string(position);
  std::string name = pattern.Empty()
                         ? BuildName(info.Title, info.Artist, folder, number, count, options)
                         : BuildName(pattern, info, folder, number, count, options);
  if (name.empty()) {  // the pattern names nothing for this file
    result.What = FileNaming::Kind::NothingToName;
    return result;
  }
  result.What = FileNaming::Kind::Named;
  NewName built = ToNewName(std::move(name));
  result.NewName = std::move(built.Logged);
  result.NewDisk = std::move(built.Disk);
  return result;
}

FileNaming NameFile(const std::string& diskName, TagResult tags, const std::string& folder,
                    std::size_t position, std::size_t count, const NamingOptions& options) {
  return NameFile(diskName, std::move(tags), folder, position, count, options,
                  NamePattern(options.Pattern));
}

}  // namespace corvane
