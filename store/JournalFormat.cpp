#include "store/JournalFormat.h"

#include <zlib.h>

#include <array>
#include <charconv>

namespace corvane::store::journal_format {
namespace {

// The length of the whole UTF-8 character at the start of `s` that may stand as it is
// (no C1 control, no overlong form, no surrogate); 0 when there is none.
std::size_t Utf8Character(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  std::size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                  : c >= 0xE0 && c <= 0xEF ? 3
                  : c >= 0xF0 && c <= 0xF4 ? 4
                                           : 0;
  if (n == 0 || s.size() < n)
    return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80)
      return 0;
  }
  if ((c == 0xC2 && b(1) < 0xA0) || (c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) >= 0xA0) ||
      (c == 0xF0 && b(1) < 0x90) || (c == 0xF4 && b(1) >= 0x90))
    return 0;
  return n;
}

// Eight lowercase hex digits of the low 32 bits of `value`.
std::array<char, 8> Hex8(unsigned long value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::array<char, 8> out{};
  for (int i = 7; i >= 0; --i, value >>= 4)
    out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return out;
}

std::string_view View(const std::array<char, 8>& hex) {
  return {hex.data(), hex.size()};
}

unsigned long Crc(std::string_view record) {
  return ::crc32(0L, reinterpret_cast<const Bytef*>(record.data()),
                 static_cast<uInt>(record.size()));
}

std::vector<std::string_view> Fields(std::string_view record) {
  std::vector<std::string_view> fields;
  while (!record.empty()) {
    const std::size_t space = record.find(' ');
    fields.push_back(record.substr(0, space));
    if (space == std::string_view::npos)
      break;
    record.remove_prefix(space + 1);
  }
  return fields;
}

template <typename T>
bool Number(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

const char* const kEnds[] = {"open", "finished", "stopped", "failed", "recovered"};

bool EndFromText(std::string_view text, RunEnd& end) {
  for (int i = 1; i < 5; ++i) {
    if (text == kEnds[i]) {
      end = static_cast<RunEnd>(i);
      return true;
    }
  }
  return false;
}

// A record without its CRC, or nothing when the line's CRC does not match.
std::optional<std::string_view> Checked(std::string_view line) {
  const std::size_t mark = line.rfind(" *");
  if (mark == std::string_view::npos || line.size() - mark != 10)
    return std::nullopt;
  const std::string_view record = line.substr(0, mark);
  if (line.substr(mark + 2) != View(Hex8(Crc(record))))
    return std::nullopt;
  return record;
}

bool ParseEnd(const std::vector<std::string_view>& f, std::vector<JournalRun>& runs) {
  std::uint64_t id = 0;
  JournalRun* run = nullptr;
  if (f.size() != 5 || !Number(f[1], id))
    return false;
  for (JournalRun& r : runs)
    run = r.Id == id ? &r : run;
  RunEnd end;
  std::size_t attempted = 0;
  if (!run || run->End != RunEnd::Open || !EndFromText(f[2], end) || !Number(f[3], attempted) ||
      attempted > run->PairCount())
    return false;
  std::vector<std::size_t> failed;
  if (f[4] != "-") {
    std::string_view list = f[4];
    for (;;) {
      const std::size_t comma = list.find(',');
      std::size_t index = 0;
      if (!Number(list.substr(0, comma), index) || index >= attempted ||
          (!failed.empty() && index <= failed.back()))
        return false;
      failed.push_back(index);
      if (comma == std::string_view::npos)
        break;
      list.remove_prefix(comma + 1);
    }
  }
  run->End = end;
  run->Attempted = attempted;
  run->Failed = std::move(failed);
  return true;
}

// Each run's block holds the count of pairs its R record gives.
bool Complete(const std::vector<JournalRun>& runs, std::size_t expected) {
  return runs.empty() || runs.back().PairCount() == expected;
}

bool ParseRecord(std::string_view record, std::vector<JournalRun>& runs, std::size_t& expected) {
  const std::vector<std::string_view> f = Fields(record);
  if (f.empty())
    return false;
  if (f[0] == "R") {
    JournalRun run;
    std::size_t pairs = 0;
    const bool undo = f.size() == 6 && f[4] == "undo" && Number(f[5], run.UndoOf);
    if (!(undo || (f.size() == 5 && f[4] == "rename")) || !Number(f[1], run.Id) ||
        !Number(f[2], run.Started) || !Number(f[3], pairs) || !Complete(runs, expected) ||
        (!runs.empty() && run.Id <= runs.back().Id))
      return false;
    run.Kind = undo ? RunKind::Undo : RunKind::Rename;
    expected = pairs;
    runs.push_back(std::move(run));
    return true;
  }
  if (f[0] == "D") {
    const std::optional<std::string> path = f.size() == 2 ? Decode(f[1]) : std::nullopt;
    if (runs.empty() || runs.back().End != RunEnd::Open || !path || !path->ends_with('/'))
      return false;
    runs.back().Folders.push_back({*path, {}});
    return true;
  }
  if (f[0] == "P") {
    if (runs.empty() || runs.back().Folders.empty() || runs.back().End != RunEnd::Open ||
        f.size() < 3 || f.size() > 4 || (f.size() == 4 && f[3] != "case"))
      return false;
    std::optional<std::string> from = Decode(f[1]), to = Decode(f[2]);
    if (!from || !to || from->empty() || to->empty())
      return false;
    runs.back().Folders.back().Pairs.push_back({std::move(*from), std::move(*to), f.size() == 4});
    return true;
  }
  return f[0] == "E" && Complete(runs, expected) && ParseEnd(f, runs);
}

}  // namespace

void AppendEncoded(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  while (!bytes.empty()) {
    const unsigned char c = static_cast<unsigned char>(bytes[0]);
    std::size_t n = c > 0x20 && c < 0x7F && c != '%' ? 1 : Utf8Character(bytes);
    if (n > 0) {
      out.append(bytes.substr(0, n));
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 0xF];
      n = 1;
    }
    bytes.remove_prefix(n);
  }
}

std::string Encode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  AppendEncoded(out, bytes);
  return out;
}

std::optional<std::string> Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    unsigned value = 0;
    if (i + 2 >= text.size())
      return std::nullopt;
    const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
    if (error != std::errc() || end != text.data() + i + 3)
      return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

void AppendLine(std::string& out, std::string_view record) {
  out.append(record).append(" *").append(View(Hex8(Crc(record)))) += '\n';
}

std::string Line(std::string_view record) {
  std::string out;
  out.reserve(record.size() + 11);
  AppendLine(out, record);
  return out;
}

std::string HeaderLine() {
  return Line("corvane-journal " + std::to_string(kVersion));
}

std::string RunHead(const JournalRun& run, std::size_t pairs) {
  return Line(
      "R " + std::to_string(run.Id) + " " + std::to_string(run.Started) + " " +
      std::to_string(pairs) +
      (run.Kind == RunKind::Undo ? " undo " + std::to_string(run.UndoOf) : std::string(" rename")));
}

void AppendFolder(std::string& out, std::string& scratch, std::string_view path) {
  scratch.assign("D ");
  AppendEncoded(scratch, path);
  AppendLine(out, scratch);
}

void AppendPair(std::string& out, std::string& scratch, std::string_view from, std::string_view to,
                bool caseOnly) {
  scratch.assign("P ");
  AppendEncoded(scratch, from);
  scratch += ' ';
  AppendEncoded(scratch, to);
  if (caseOnly)
    scratch.append(" case");
  AppendLine(out, scratch);
}

std::string RunLines(const JournalRun& run) {
  std::string out = RunHead(run, run.PairCount()), scratch;
  for (const JournalFolder& folder : run.Folders) {
    AppendFolder(out, scratch, folder.Path);
    for (const JournalPair& pair : folder.Pairs)
      AppendPair(out, scratch, pair.Old, pair.New, pair.CaseOnly);
  }
  return out;
}

std::string EndLine(const JournalRun& run) {
  std::string failed;
  for (std::size_t index : run.Failed)
    failed += (failed.empty() ? "" : ",") + std::to_string(index);
  return Line("E " + std::to_string(run.Id) + " " + kEnds[static_cast<int>(run.End)] + " " +
              std::to_string(run.Attempted) + " " + (failed.empty() ? "-" : failed));
}

ParseError Parse(std::string_view text, std::vector<JournalRun>& runs, bool& cutShort) {
  runs.clear();
  cutShort = false;
  std::size_t expected = 0;
  bool header = false;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) {
      cutShort = true;  // while it was appended
      break;
    }
    const std::optional<std::string_view> record = Checked(text.substr(0, newline));
    text.remove_prefix(newline + 1);
    if (!record)
      return ParseError::Damaged;
    if (!header) {
      int version = 0;
      if (!record->starts_with("corvane-journal ") || !Number(record->substr(16), version))
        return ParseError::Damaged;
      if (version > kVersion)
        return ParseError::Newer;
      header = true;
    } else if (!ParseRecord(*record, runs, expected)) {
      return ParseError::Damaged;
    }
  }
  return header && Complete(runs, expected) ? ParseError::None : ParseError::Damaged;
}

}  // namespace corvane::store::journal_format
