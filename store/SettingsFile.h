#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "store/SaveResult.h"

namespace corvane::store {

// The settings file holds 11 lines, one per control, in this order, and may hold a 12th.
enum SettingsLine : int {
  kDriveLine = 0,      // DriveComboBox: first character of the drive
  kFolderLine,         // DirectoryListBox: the folder
  kNumberingLine,      // NumCheckBox
  kAddAuthorLine,      // AddAuthorCheckBox
  kFixCaseLine,        // CaseCheckBox
  kRecurseLine,        // RecurseCheckBox
  kShortOnlyLine,      // ShotNameCheckBox
  kDirAsAuthorLine,    // SubDirCheckBox
  kLanguageLine,       // LangPanel: Language
  kTrackFromTagsLine,  // TagNumCheckBox
  kTagIndexLine,       // TagComboBox: selected index
  kId3v24Line,         // Id3v24CheckBox: "1" checked; absent or anything else unchecked
};
inline constexpr int kSettingsLines = 12;

// What the window stores at exit. Texts are Windows-1251 bytes, written as they are.
struct StoredSettings {
  char Drive = '/';
  std::string Folder;
  bool Numbering = true;
  bool AddAuthor = false;
  bool FixCase = false;
  bool Recurse = false;
  bool ShortOnly = true;
  bool DirAsAuthor = false;
  int Language = 0;
  bool TrackFromTags = false;
  int TagIndex = 0;              // -1 when the combo box has no selected item
  bool ReadId3v24And22 = false;  // written as line 12 only when set
};

// A line keeps its first 4 KB (the rest of it is skipped), and the file is read up to 1 MB:
// a huge or endless file can neither exhaust memory nor stall the start.
inline constexpr std::size_t kSettingsLineLimit = 4096;
inline constexpr std::size_t kSettingsReadLimit = 1 << 20;

// The first lines of the file, at most 12: a line ends at CR (an LF right after it is
// skipped), a lone LF stays in the line's text, and a Ctrl-Z byte ends the file.
// nullopt when the file is missing or cannot be opened (the window keeps its design-time
// state). A failure while reading closes the file and throws IoError.
std::optional<std::vector<std::string>> ReadSettingsFile(const std::string& path);
// The same split applied to bytes already in memory.
std::vector<std::string> SplitSettingsLines(std::string_view bytes);

// The run-time library's string-to-integer rule: optional leading blanks, optional sign,
// decimal digits, or hexadecimal digits after "$", "0x" or "0X". Anything after the digits
// (trailing blanks included), no digits, or a value outside 32 bits: not an integer.
std::optional<int> StrToInt(std::string_view text);

// Line rules: a flag is checked when the line begins with '1'; a language that is not 0 or
// 1 becomes 0; a tag index that is not an integer becomes 0, any integer is kept.
bool SettingsFlag(std::string_view line);
int SettingsLanguage(std::string_view line);
int SettingsTagIndex(std::string_view line);
// Line 12 is checked by exactly "1".
bool SettingsId3v24(std::string_view line);

// The 11 lines, each ended by CR LF, and line 12 when its box is checked: with it unchecked
// the file is what a reader of 11 lines expects.
std::string FormatSettings(const StoredSettings& settings);

// Replaces the file with FormatSettings(settings): saved, kept as it was (read-only file,
// folder not writable), or failed while writing with its reason; the old file then stays
// as it was.
SaveResult SaveSettingsFile(const std::string& path, const StoredSettings& settings,
                            const platform::ReplaceCalls& calls = platform::SystemReplaceCalls());

}  // namespace corvane::store
