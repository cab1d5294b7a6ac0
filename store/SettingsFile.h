#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "store/SaveResult.h"

namespace corvane::store {

// The settings file holds 11 lines, one per control, in this order; lines 12-18 follow them
// for what was added since (a reader of 11 lines ignores them).
enum SettingsLine : int {
  kDriveLine = 0,       // DriveComboBox: first character of the drive
  kFolderLine,          // DirectoryListBox: the folder
  kNumberingLine,       // NumCheckBox
  kAddAuthorLine,       // AddAuthorCheckBox
  kFixCaseLine,         // CaseCheckBox
  kRecurseLine,         // RecurseCheckBox
  kShortOnlyLine,       // ShotNameCheckBox
  kDirAsAuthorLine,     // SubDirCheckBox
  kLanguageLine,        // LangPanel: Language
  kTrackFromTagsLine,   // TagNumCheckBox
  kTagIndexLine,        // TagComboBox: selected index
  kId3v24Line,          // Id3v24CheckBox: "1" checked; absent or anything else unchecked
  kFolderBytesLine,     // the folder's exact disk bytes, percent-encoded
  kWindowLine,          // the window's place and size and its splitters
  kSingleByteTextLine,  // SingleByteComboBox: "1" ISO-8859-1, "2" automatic, else Windows-1251
  kPatternLine,         // PatternEdit: the name pattern, percent-encoded UTF-8
  kSkipUnreadableLine,  // SkipUnreadableCheckBox: "1" checked
  kPreviewLine,         // the preview's size and column widths
};
inline constexpr int kSettingsLines = 12;
inline constexpr int kAllSettingsLines = 18;

// A line keeps its first 4 KB (the rest of it is skipped), and the file is read up to 1 MB:
// a huge or endless file can neither exhaust memory nor stall the start.
inline constexpr std::size_t kSettingsLineLimit = 4096;
inline constexpr std::size_t kSettingsReadLimit = 1 << 20;

// The first lines of the file, at most `maxLines`: a line ends at CR (an LF right after it is
// skipped), a lone LF stays in the line's text, and a Ctrl-Z byte ends the file.
// nullopt when the file is missing or cannot be opened (the window keeps its design-time
// state). A failure while reading closes the file and throws IoError.
std::optional<std::vector<std::string>> ReadSettingsFile(const std::string& path,
                                                         int maxLines = kSettingsLines);
// The same split applied to bytes already in memory.
std::vector<std::string> SplitSettingsLines(std::string_view bytes, int maxLines = kSettingsLines);

// The run-time library's string-to-integer rule: optional leading blanks, optional sign,
// decimal digits, or hexadecimal digits after "$", "0x" or "0X". Anything after the digits
// (trailing blanks included), no digits, or a value outside 32 bits: not an integer.
std::optional<int> StrToInt(std::string_view text);

// Line rules: a flag is checked when the line begins with '1'; a language that is not 0 or
// 1 becomes 0; a tag index that is not an integer becomes 0, any integer is kept.
bool SettingsFlag(std::string_view line);
int SettingsLanguage(std::string_view line);
int SettingsTagIndex(std::string_view line);
// Lines 12 and 17 are checked by exactly "1".
bool SettingsId3v24(std::string_view line);
// Line 16: the name pattern as UTF-8 ('?' for what is not), at most kPatternLimit UTF-16
// units as the window's edit holds it; an escape that is not "%" and two hexadecimal digits
// stays as it is.
inline constexpr std::size_t kPatternLimit = 255;
std::string SettingsPattern(std::string_view line);
// The pattern percent-encoded, every byte but ASCII letters, digits and "-._~"; empty for
// none, so that the line is written only with a pattern.
std::string PatternSettingsLine(std::string_view pattern);
bool SettingsSkipUnreadable(std::string_view line);
// Line 15: 1 for "1" (ISO-8859-1), 2 for "2" (automatic), 0 (Windows-1251) for anything else.
int SettingsSingleByteText(std::string_view line);

// How values are written: the drive letter in lower case ('\0': an empty line), a folder
// that can stand on one line (see FolderSettingsLine), a flag as "1" or "0". Texts are
// Windows-1251 bytes, written as they are.
std::string DriveSettingsLine(char drive);
// A folder whose name holds CR or Ctrl-Z would shift every later line: the part above the
// first such name is stored instead.
std::string FolderSettingsLine(const std::string& folder);
std::string FlagSettingsLine(bool checked);

// The lines, each ended by CR LF.
std::string FormatSettings(const std::vector<std::string>& lines);

// Replaces the file with FormatSettings(lines): saved, kept as it was (read-only file,
// folder not writable), or failed while writing with its reason; the old file then stays
// as it was.
SaveResult SaveSettingsFile(const std::string& path, const std::vector<std::string>& lines,
                            const platform::ReplaceCalls& calls = platform::SystemReplaceCalls());

}  // namespace corvane::store
