/*
 * Turns runs into the journal's text lines and reads them back. On the way out, a record is built
 * as space-separated fields and closed with its CRC-32; on the way in, Reader::Line checks that
 * CRC and Record passes the fields on by their first letter. An R record opens a run, D and P
 * records fill it, and the next R or E record, or Finish, closes it. Lines must come in file
 * order, header first, with Finish after the last. runs_ and places_ run in parallel, one index
 * for one run, so both are changed together.
 */
#include "store/JournalFormat.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace corvane::store::journal_format {
namespace {

// The length of the whole UTF-8 character at the start of `s` that may stand as it is
// (no C1 control, no overlong form, no surrogate); 0 when there is none.
std::size_t Utf8Character(std::string_view s) {
  // Reads s[0] at once, so `s` must not be empty.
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
  // The second byte decides what the lead byte alone cannot: C2 80 to C2 9F are the C1 controls,
  // E0 and F0 have overlong forms, ED A0 and up are surrogates, and F4 90 and up lie beyond
  // U+10FFFF.
  if ((c == 0xC2 && b(1) < 0xA0) || (c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) >= 0xA0) ||
      (c == 0xF0 && b(1) < 0x90) || (c == 0xF4 && b(1) >= 0x90))
    return 0;
  return n;
}

// Eight lowercase hex digits of the low 32 bits of `value`.
std::array<char, 8> Hex8(unsigned long value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::array<char, 8> out{};
  // Filled from the last digit backwards, so small values keep their leading zeros: 0x1A2B gives
  // "00001a2b". Checked relies on the fixed width.
  for (int i = 7; i >= 0; --i, value >>= 4)
    out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return out;
}

std::string_view View(const std::array<char, 8>& hex) {
  // The view borrows the array. A temporary Hex8 result may be passed only where the view is used
  // up within the same expression, as Checked and AppendLine do.
  return {hex.data(), hex.size()};
}

unsigned long Crc(std::string_view record) {
  return ::crc32(0L, reinterpret_cast<const Bytef*>(record.data()),
                 static_cast<uInt>(record.size()));
}

std::vector<std::string_view> Fields(std::string_view record) {
  // The views point into `record` and live no longer than it does. Splitting at spaces works for
  // names because AppendEncoded writes a space as %20.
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
  // The whole text must be the number: "12x", an empty field and a value too large for T are all
  // refused.
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Indexed by the numeric value of RunEnd, so the order here must follow the enum.
const char* const kEnds[] = {"open", "finished", "stopped", "failed", "recovered"};

bool EndFromText(std::string_view text, RunEnd& end) {
  // Starts at 1 because "open" is the state of a run without an end record and is not accepted as
  // an end.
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
  // The last " *" is the mark, as a name may begin with a star: in "P *a b - *0123abcd" the first
  // one belongs to the record. The 10 characters are the mark's two and eight hex digits.
  const std::size_t mark = line.rfind(" *");
  if (mark == std::string_view::npos || line.size() - mark != 10)
    return std::nullopt;
  const std::string_view record = line.substr(0, mark);
  if (line.substr(mark + 2) != View(Hex8(Crc(record))))
    return std::nullopt;
  return record;
}

// An ascending list "a,b,c" of numbers below `limit`, or "-" for none.
bool List(std::string_view text, std::size_t limit, std::vector<std::size_t>& out) {
  out.clear();
  if (text == "-")
    return true;
  for (;;) {
    const std::size_t comma = text.find(',');
    std::size_t index = 0;
    // Strictly ascending, so duplicates fail too: with limit 6, "2,5" passes while "5,5" and "2,6"
    // do not. After a failure `out` may hold the numbers before the bad one.
    if (!Number(text.substr(0, comma), index) || index >= limit ||
        (!out.empty() && index <= out.back()))
      return false;
    out.push_back(index);
    if (comma == std::string_view::npos)
      return true;
    text.remove_prefix(comma + 1);
  }
}

void AppendList(std::string& out, const std::vector<std::size_t>& list) {
  if (list.empty()) {
    out += '-';
    return;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i)
      out += ',';
    out += std::to_string(list[i]);
  }
}

// A whole folder path: absolute, ending in '/', no NUL, no "." or ".." part.
bool IsFolderPath(std::string_view path) {
  if (!path.starts_with('/') || !path.ends_with('/') || path.find('\0') != std::string_view::npos)
    return false;
  // The path ends in '/', so find always meets a slash here. "/" alone skips the loop and passes;
  // "/a/../" fails at its second part.
  for (std::size_t start = 1; start < path.size();) {
    const std::size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash - start);
    if (part == "." || part == "..")
      return false;
    start = slash + 1;
  }
  return true;
}

bool Identity(std::string_view text, FileIdentity& id) {
  id = {};
  // "-" stands for an identity that was not known when the pair was written; `id` then stays at
  // its default.
  if (text == "-")
    return true;
  const std::size_t colon = text.find(':');
  return colon != std::string_view::npos && Number(text.substr(0, colon), id.Device) &&
         Number(text.substr(colon + 1), id.Inode) && id.Inode != 0;
}

}  // namespace

void AppendEncoded(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  while (!bytes.empty()) {
    const unsigned char c = static_cast<unsigned char>(bytes[0]);
    // A byte that can't stand as it is becomes % and two hex digits: "a b%" gives "a%20b%25", and
    // a stray FF byte gives "%FF". Spaces and line breaks are thus never written raw, which keeps
    // fields and lines apart.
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
    // Both digits must be there: "%4" at the end of the text is refused.
    if (i + 2 >= text.size())
      return std::nullopt;
    const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
    // from_chars also succeeds after one good digit, as in "%2G", so the end position is checked
    // as well.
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
  // 11 is the " *", eight hex digits and the line break.
  out.reserve(record.size() + 11);
  AppendLine(out, record);
  return out;
}

std::string HeaderLine() {
  return Line("corvane-journal " + std::to_string(kVersion));
}

std::string RunHead(const JournalRun& run, std::size_t pairs) {
  // Gives "R 7 900 3 rename" or "R 8 950 3 undo 7". The pair count stands ahead of the pairs so
  // that Reader can tell a run that was cut short from a whole one.
  return Line(
      "R " + std::to_string(run.Id) + " " + std::to_string(run.Started) + " " +
      std::to_string(pairs) +
      (run.Kind == RunKind::Undo ? " undo " + std::to_string(run.UndoOf) : std::string(" rename")));
}

bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

void AppendFolder(std::string& out, std::string& scratch, std::size_t parent,
                  std::string_view pathOrName) {
  // `scratch` is overwritten first, so `pathOrName` must not point into it. The record is built
  // apart from `out` because the CRC covers this record alone. Results look like "D - /a/b/" and
  // "D 0 c".
  scratch.assign("D ");
  if (parent == kNoFolder)
    scratch += '-';
  else
    scratch += std::to_string(parent);
  scratch += ' ';
  AppendEncoded(scratch, pathOrName);
  AppendLine(out, scratch);
}

void AppendPair(std::string& out, std::string& scratch, const JournalPairView& pair) {
  scratch.assign("P ");
  AppendEncoded(scratch, pair.Old);
  scratch += ' ';
  AppendEncoded(scratch, pair.New);
  scratch += ' ';
  if (pair.Id.Known())
    scratch.append(std::to_string(pair.Id.Device))
        .append(":")
        .append(std::to_string(pair.Id.Inode));
  else
    scratch += '-';
  if (pair.CaseOnly)
    scratch.append(" case");
  AppendLine(out, scratch);
}

std::string RunLines(const JournalRun& run) {
  std::string out = RunHead(run, run.PairCount()), scratch;
  for (const JournalFolder& folder : run.Folders) {
    AppendFolder(out, scratch, folder.Parent, folder.Path);
    for (const JournalPairView pair : folder.Pairs)
      AppendPair(out, scratch, pair);
  }
  return out;
}

std::string EndLine(const JournalRun& run) {
  std::string record = "E " + std::to_string(run.Id) + " " + kEnds[static_cast<int>(run.End)] +
                       " " + std::to_string(run.Attempted) + " ";
  AppendList(record, run.Failed);
  // The sixth field is left out when no folder is pending. "E 7 recovered 4 2,3 1" says that four
  // pairs were tried, pairs 2 and 3 failed and folder 1 is pending.
  if (!run.Pending.empty()) {
    record += ' ';
    AppendList(record, run.Pending);
  }
  return Line(record);
}

void Reader::Line(std::string_view line, off_t offset) {
  if (headerBad_)
    return;
  const std::optional<std::string_view> record = Checked(line);
  // Version 0 means that the header has not been read yet. A bad header stops all further reading;
  // one of a newer version does too, but sets newer_ instead of damaged_.
  if (version_ == 0) {
    int version = 0;
    if (!record || !record->starts_with("corvane-journal ") ||
        !Number(record->substr(16), version) || version < 1) {
      headerBad_ = damaged_ = true;
      return;
    }
    if (version > kVersion)
      headerBad_ = newer_ = true;
    version_ = version;
    return;
  }
  // The extra 1 is the line break, which `line` does not include, so the end offset is where the
  // next record begins.
  if (!record || !Record(*record, offset, offset + off_t(line.size()) + 1))
    Damage();
}

// A bad record loses the run in hand; its other records are passed over up to the next run.
void Reader::Damage() {
  damaged_ = true;
  if (open_)
    Drop();
  skipping_ = true;
}

void Reader::Drop() {
  runs_.pop_back();
  places_.pop_back();
  open_ = false;
}

// The run in hand is whole: every pair its R record counts, folders that form a tree.
// The pairs of a folder read whole take their size rather than what their growth left
// (folders of 100 pairs held 28% more); a large one keeps its room, as copying it would hold
// it twice for a moment.
void Reader::FitLastFolder() {
  if (keepFolders_ && !runs_.back().Folders.empty()) {
    JournalPairs& pairs = runs_.back().Folders.back().Pairs;
    if (pairs.capacity() <= 16384)
      pairs.shrink_to_fit();
  }
}

void Reader::Close() {
  if (!open_)
    return;
  // Must come before the run can be popped below, since it works on runs_.back().
  FitLastFolder();
  const std::size_t n = parents_.size();
  bool whole = pairs_ == places_.back().Pairs;
  // A D record may name a parent that comes later, so the range can be checked only now. It also
  // keeps the walk below from indexing past `state`.
  for (std::size_t p : parents_)
    whole = whole && (p == kNoFolder || p < n);
  std::vector<std::uint8_t> state(n, 0);  // 0 unseen, 1 on the walk in hand, 2 leads to a root
  std::vector<std::size_t> walk;
  for (std::size_t i = 0; whole && i < n; ++i) {
    std::size_t j = i;
    // Climbs from folder i until it meets a root, a folder already settled, or one on this same
    // walk, which is a cycle. Parents {none, 0, 1} all reach the root; with {1, 0} the walk goes
    // 0, 1 and back to 0, whose state is 1, so the run is dropped. No folder is walked twice, so
    // deep trees cost linear time.
    while (j != kNoFolder && state[j] == 0) {
      state[j] = 1;
      walk.push_back(j);
      j = parents_[j];
    }
    whole = j == kNoFolder || state[j] == 2;
    for (std::size_t k : walk)
      state[k] = 2;
    walk.clear();
  }
  open_ = false;
  if (!whole) {
    damaged_ = true;
    runs_.pop_back();
    places_.pop_back();
  }
}

bool Reader::Record(std::string_view record, off_t offset, off_t next) {
  const std::vector<std::string_view> f = Fields(record);
  if (f.empty())
    return false;
  if (f[0] == "R") {
    // A new head ends the run before it, which is judged on its own: if this head then proves bad,
    // the earlier run is kept.
    Close();
    skipping_ = false;
    JournalRun run;
    std::size_t pairs = 0;
    const bool undo = f.size() == 6 && f[4] == "undo" && Number(f[5], run.UndoOf);
    // Ids must rise through the file, because EndRecord finds runs by binary search.
    if (!(undo || (f.size() == 5 && f[4] == "rename")) || !Number(f[1], run.Id) ||
        !Number(f[2], run.Started) || !Number(f[3], pairs) || run.Id <= lastId_)
      return false;
    run.Kind = undo ? RunKind::Undo : RunKind::Rename;
    lastId_ = run.Id;
    runs_.push_back(std::move(run));
    places_.push_back({offset, next, pairs, 0});
    open_ = true;
    parents_.clear();
    pairs_ = 0;
    return true;
  }
  if (f[0] == "D" || f[0] == "P") {
    if (!open_)
      return skipping_;  // a record of a run lost to damage
    if (!(f[0] == "D" ? Folder(f) : Pair(f)))
      return false;
    // The run's stretch of the file grows with each accepted record, so it ends after its last D
    // or P line.
    places_.back().End = next;
    return true;
  }
  if (f[0] == "E") {
    if (open_ && pairs_ < places_.back().Pairs)
      return false;  // a run's records cut off by another
    Close();
    skipping_ = false;
    return EndRecord(f);
  }
  return false;
}

bool Reader::Folder(const std::vector<std::string_view>& f) {
  std::size_t parent = kNoFolder;
  std::string_view text;
  // Version 1 has no parent field and holds whole paths only; later versions have "-" or a
  // parent's number before the text.
  if (version_ == 1 && f.size() == 2) {
    text = f[1];
  } else if (version_ >= 2 && f.size() == 3 && (f[1] == "-" || Number(f[1], parent))) {
    text = f[2];
  } else {
    return false;
  }
  std::optional<std::string> name = Decode(text);
  if (!name || (parent == kNoFolder ? !IsFolderPath(*name) : !IsPlainName(*name)))
    return false;
  parents_.push_back(parent);
  ++places_.back().Folders;
  if (keepFolders_) {
    // Trims the folder before this one, which takes no more pairs once the new one is added.
    FitLastFolder();
    runs_.back().Folders.push_back({std::move(*name), {}, parent});
  }
  return true;
}

bool Reader::Pair(const std::vector<std::string_view>& f) {
  const std::size_t fixed = version_ == 1 ? 3 : 4;
  // Refuses a pair ahead of the first folder and one beyond the head's count. The fields before
  // the optional "case" are three in version 1 and four, with the identity, from version 2 on.
  if (parents_.empty() || pairs_ >= places_.back().Pairs || f.size() < fixed ||
      f.size() > fixed + 1 || (f.size() == fixed + 1 && f[fixed] != "case"))
    return false;
  FileIdentity id;
  if (version_ >= 2 && !Identity(f[3], id))
    return false;
  std::optional<std::string> from = Decode(f[1]), to = Decode(f[2]);
  if (!from || !to || !IsPlainName(*from) || !IsPlainName(*to))
    return false;
  ++pairs_;
  if (keepFolders_)
    runs_.back().Folders.back().Pairs.emplace_back(*from, *to, f.size() == fixed + 1, id);
  return true;
}

bool Reader::EndRecord(const std::vector<std::string_view>& f) {
  std::uint64_t id = 0;
  if ((f.size() != 5 && f.size() != 6) || !Number(f[1], id))
    return false;
  const auto run = std::lower_bound(runs_.begin(), runs_.end(), id,
                                    [](const JournalRun& r, std::uint64_t v) { return r.Id < v; });
  if (run == runs_.end() || run->Id != id)
    return true;  // a run forgotten, or lost to damage
  const Place& place = places_[std::size_t(run - runs_.begin())];
  RunEnd end;
  std::size_t attempted = 0;
  std::vector<std::size_t> failed, pending;
  // Everything is parsed into locals first, so a bad record leaves the run as it was. Failed pairs
  // must be among the tried ones: with 3 attempted, only 0 to 2 may be listed.
  if (!EndFromText(f[2], end) || !Number(f[3], attempted) || attempted > place.Pairs ||
      !List(f[4], attempted, failed) || (f.size() == 6 && !List(f[5], place.Folders, pending)))
    return false;
  // A settled run with folders left pending takes a later end; any other end stays.
  if (run->End != RunEnd::Open && !(run->End == RunEnd::Recovered && !run->Pending.empty()))
    return true;
  run->End = end;
  run->Attempted = attempted;
  run->Failed = std::move(failed);
  run->Pending = std::move(pending);
  return true;
}

void Reader::Finish() {
  // Input that ends inside a run, say after 3 of 5 pairs, is not counted as damage. The run's
  // start offset is kept in cutRun_, and must be taken before Drop removes the place.
  if (open_ && pairs_ < places_.back().Pairs) {
    cutRun_ = places_.back().Begin;
    Drop();
    return;
  }
  Close();
}

void Reader::Appended(JournalRun head, off_t begin, off_t end, std::size_t pairs,
                      std::size_t folders) {
  // Takes in a run without parsing its lines. Its id must be above those in runs_, as it goes to
  // the back unchecked and EndRecord needs ascending ids.
  lastId_ = std::max(lastId_, head.Id);
  runs_.push_back(std::move(head));
  places_.push_back({begin, end, pairs, folders});
  cutRun_.reset();
}

void Reader::Forget(std::size_t keep) {
  // A run still being read is left alone, since its next records go to the back entry. Otherwise
  // the oldest go: of 23 runs with `keep` 20, the first three. lastId_ stays, so their ids are not
  // accepted again.
  if (open_ || runs_.size() <= keep)
    return;
  const auto drop = static_cast<std::ptrdiff_t>(runs_.size() - keep);
  forgotten_ += std::size_t(drop);
  runs_.erase(runs_.begin(), runs_.begin() + drop);
  places_.erase(places_.begin(), places_.begin() + drop);
}

}  // namespace corvane::store::journal_format
