#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/Journal.h"

// The journal's text: one record a line, "<record> *<CRC-32 of the record, 8 hex digits>".
//   corvane-journal 1                        the header, with the format's version
//   R <id> <started> <pairs> rename          a run begins, with the count of its P records
//   R <id> <started> <pairs> undo <run id>   an undo begins
//   D <folder>                               the folder of the pairs that follow
//   P <old> <new> [case]                     one rename; "case": through a temporary name
//   E <id> <end> <attempted> <failed,...|->  the end of run <id>
// Names are disk bytes: printable ASCII and whole UTF-8 characters stand as they are, every
// other byte (and '%') as %XX, so the file reads as text and keeps names exactly.
namespace corvane::store::journal_format {

inline constexpr int kVersion = 1;

std::string Encode(std::string_view bytes);
void AppendEncoded(std::string& out, std::string_view bytes);
std::optional<std::string> Decode(std::string_view text);

// The line of one record, with its CRC and newline.
std::string Line(std::string_view record);
void AppendLine(std::string& out, std::string_view record);
// The D and P lines, appended to `out`; `scratch` is room for the record, reused line by line.
void AppendFolder(std::string& out, std::string& scratch, std::string_view path);
void AppendPair(std::string& out, std::string& scratch, std::string_view from, std::string_view to,
                bool caseOnly);
std::string HeaderLine();
std::string RunLines(const JournalRun& run);                    // R, D and P lines
std::string RunHead(const JournalRun& run, std::size_t pairs);  // the R line
std::string EndLine(const JournalRun& run);

enum class ParseError { None, Damaged, Newer };
// Parses a whole journal. A final line without its newline is a record cut short as it was
// appended, and is left out; `cutShort` tells whether there was one.
ParseError Parse(std::string_view text, std::vector<JournalRun>& runs, bool& cutShort);

}  // namespace corvane::store::journal_format
