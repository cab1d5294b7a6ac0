// A name pattern (the input up to its first LF) and an MP3 file (the rest), through the tag
// reader and the pattern to the name the run would put on disk: nothing, or a name a folder
// can hold as it is: valid UTF-8 of at most 255 bytes ending in ".mp3", not hidden, free of
// '/', NUL and control characters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/FileNaming.h"
#include "engine/Mp3Name.h"
#include "engine/NamePattern.h"
#include "engine/TagReader.h"
#include "platform/CodePage.h"
#include "platform/IoError.h"
#include "tests/support/MemorySource.h"

namespace {

using namespace corvane;

void Require(bool condition) {
  if (!condition)
    __builtin_trap();
}

void CheckName(const std::string& name) {
  if (name.empty())
    return;
  Require(name.size() <= 255 && name.size() > 4);
  Require(name.compare(name.size() - 4, 4, ".mp3") == 0);
  Require(platform::IsValidUtf8(name));
  Require(name.find('/') == std::string::npos && name.find('\0') == std::string::npos);
  Require(IsAllowedNewName(name));
  const char before = name[name.size() - 5];
  Require(before != ' ' && before != '.');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = input.find('\n');
  const std::string_view pattern = input.substr(0, end);
  if (pattern.empty())
    return 0;  // the classic names: NameFuzz
  const std::string_view file =
      end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  for (int variant = 0; variant < 2; ++variant) {
    NamingOptions options;
    options.Pattern = std::string(pattern);
    options.TagOrder = variant;
    options.FixCase = variant == 1;
    options.ReadId3v24And22 = true;
    options.TrackFromTags = true;
    options.ShortOnly = false;
    const NamePattern parsed(options.Pattern);
    test::MemorySource source(reinterpret_cast<const unsigned char*>(file.data()), file.size());
    TagResult tags;
    try {
      tags = ReadTags(source, options);
    } catch (const platform::IoError&) {
      continue;  // short files fail by design
    }
    // A folder whose name is not UTF-8, as disk bytes may be.
    const FileNaming named =
        NameFile("a.mp3", tags, "/music/\xFF\xFE band./", 7, 150, options, parsed);
    if (named.What == FileNaming::Kind::Named) {
      Require(!named.NewDisk.empty());
      CheckName(named.NewDisk);
    }
    // The pattern alone over the file's bytes taken as every field's text.
    TagInfo raw;
    raw.Title = raw.Artist = raw.Album = raw.Year = raw.Disc = std::string(file);
    CheckName(BuildName(parsed, raw, std::string(file), std::string(file), 3, options));
  }
  return 0;
}
