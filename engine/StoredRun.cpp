/*
 * Turns the settings file's lines into the options of a run. Each setting has a fixed line number,
 * and a setting is read only when the list reaches that line, so an empty list gives back a
 * default StoredRun. The store functions interpret the text of a line, and this code decides which
 * field receives the result.
 */
#include "engine/StoredRun.h"

#include <array>
#include <utility>

#include "store/SettingsFile.h"

namespace corvane {
namespace {

// The tag order box holds two orders; an index past them leaves none chosen (-1).
constexpr int kTagOrders = 2;

using store::SettingsLine;

// On/off settings that differ only in line and target, so one loop serves them all.
constexpr std::array<std::pair<SettingsLine, bool NamingOptions::*>, 6> kFlags = {{
    {store::kNumberingLine, &NamingOptions::Numbering},
    {store::kAddAuthorLine, &NamingOptions::AddAuthor},
    {store::kFixCaseLine, &NamingOptions::FixCase},
    {store::kShortOnlyLine, &NamingOptions::ShortOnly},
    {store::kDirAsAuthorLine, &NamingOptions::DirAsAuthor},
    {store::kTrackFromTagsLine, &NamingOptions::TrackFromTags},
}};

}  // namespace

StoredRun StoredRunOf(const std::vector<std::string>& lines) {
  StoredRun run;
  NamingOptions& options = run.Options;
  const auto has = [&](SettingsLine line) { return static_cast<std::size_t>(line) < lines.size(); };
  for (const auto& [line, flag] : kFlags) {
    if (has(line))
      options.*flag = store::SettingsFlag(lines[line]);
  }
  if (has(store::kRecurseLine))
    run.Recursive = store::SettingsFlag(lines[store::kRecurseLine]);
  if (has(store::kLanguageLine))
    options.Language = store::SettingsLanguage(lines[store::kLanguageLine]);
  if (has(store::kTagIndexLine)) {
    const int index = store::SettingsTagIndex(lines[store::kTagIndexLine]);
    // Indexes 0 and 1 pass, while 2 becomes -1. ReadTags compares the order with 0 alone, so -1
    // reads ID3v2 first, just as 1 does.
    options.TagOrder = index >= 0 && index < kTagOrders ? index : -1;
  }
  if (has(store::kId3v24Line))
    options.ReadId3v24And22 = store::SettingsId3v24(lines[store::kId3v24Line]);
  if (has(store::kSingleByteTextLine))
    options.SingleByteText = static_cast<SingleByteEncoding>(
        store::SettingsSingleByteText(lines[store::kSingleByteTextLine]));
  if (has(store::kPatternLine))
    options.Pattern = store::SettingsPattern(lines[store::kPatternLine]);
  if (has(store::kSkipUnreadableLine))
    options.SkipUnreadable = store::SettingsSkipUnreadable(lines[store::kSkipUnreadableLine]);
  return run;
}

}  // namespace corvane
