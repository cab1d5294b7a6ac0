#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/Journal.h"

// The journal's text: one record a line, "<record> *<CRC-32 of the record, 8 hex digits>".
//   corvane-journal 2                          the header, with the format's version
//   R <id> <started> <pairs> rename            a run begins, with the count of its P records
//   R <id> <started> <pairs> undo <run id>     an undo begins
//   D - <path>                                 a folder by its whole path (absolute, '/' last)
//   D <folder> <name>                          a folder by its name inside folder <folder> of
//                                              the run (folders count from 0 in record order)
//   P <old> <new> <device>:<inode>|- [case]    one rename in the last D's folder, with the
//                                              file's identity; "case": through a temporary name
//   E <id> <end> <attempted> <failed,...|-> [<pending folder,...>]
//                                              the end of run <id>; a settled run may list
//                                              folders left for a later start, and a later E
//                                              of it then replaces this one
// Version 1 had whole paths only and no identity. Names are disk bytes: printable ASCII and
// whole UTF-8 characters stand as they are, every other byte (and '%') as %XX.
namespace corvane::store::journal_format {

inline constexpr int kVersion = 2;

std::string Encode(std::string_view bytes);
void AppendEncoded(std::string& out, std::string_view bytes);
std::optional<std::string> Decode(std::string_view text);

// The line of one record, with its CRC and newline.
std::string Line(std::string_view record);
void AppendLine(std::string& out, std::string_view record);
// The D and P lines, appended to `out`; `scratch` is room for the record, reused line by line.
void AppendFolder(std::string& out, std::string& scratch, std::size_t parent,
                  std::string_view pathOrName);
void AppendPair(std::string& out, std::string& scratch, const JournalPairView& pair);
std::string HeaderLine();
std::string RunLines(const JournalRun& run);                    // R, D and P lines
std::string RunHead(const JournalRun& run, std::size_t pairs);  // the R line
std::string EndLine(const JournalRun& run);

// Whether a name may stand in a folder: not empty, no '/', no NUL, not "." or "..".
bool IsPlainName(std::string_view name);

// Reads a journal line by line, as it is read from the file or appended to it. Runs are kept
// as heads (no folders) with the place of their records in the file, unless whole runs are
// asked for. A damaged record loses only its run: the reader goes on at the next R record.
class Reader {
 public:
  struct Place {
    off_t Begin = 0, End = 0;  // the bytes of its R, D and P records
    std::size_t Pairs = 0;     // as its R record says
    std::size_t Folders = 0;
  };
  explicit Reader(bool keepFolders) : keepFolders_(keepFolders) {}

  // One whole line (without its newline) that starts at `offset` in the file.
  void Line(std::string_view line, off_t offset);
  // No more lines for now: a run still short of its pairs was cut while it was written (the
  // file's last) and is left out; CutRun() tells where it began.
  void Finish();
  // The file is new, begun with this version's header by this copy.
  void Created() { version_ = kVersion; }
  // A run appended by this copy, as its records say.
  void Appended(JournalRun head, off_t begin, off_t end, std::size_t pairs, std::size_t folders);

  bool HeaderRead() const { return version_ != 0; }
  int Version() const { return version_; }
  bool Newer() const { return newer_; }
  bool Damaged() const { return damaged_; }
  // Where the run left out by Finish began, when it was the last thing in the file.
  std::optional<off_t> CutRun() const { return cutRun_; }
  // The runs read, oldest first: heads (Folders only with keepFolders) and their places.
  std::vector<JournalRun>& Runs() { return runs_; }
  const std::vector<Place>& Places() const { return places_; }
  // Runs before the last `keep` are forgotten (their E records are then passed over).
  void Forget(std::size_t keep);
  std::uint64_t LastId() const { return lastId_; }
  std::size_t Forgotten() const { return forgotten_; }

 private:
  bool Record(std::string_view record, off_t offset, off_t next);
  bool Folder(const std::vector<std::string_view>& f);
  bool Pair(const std::vector<std::string_view>& f);
  bool EndRecord(const std::vector<std::string_view>& f);
  void Close();
  void FitLastFolder();
  void Damage();
  void Drop();

  bool keepFolders_;
  int version_ = 0;
  bool newer_ = false, damaged_ = false;
  bool headerBad_ = false;
  std::vector<JournalRun> runs_;
  std::vector<Place> places_;
  std::optional<off_t> cutRun_;
  // The run in hand: its folders' parents (kNoFolder for a whole path) and pairs so far.
  bool open_ = false, skipping_ = false;
  std::vector<std::size_t> parents_;
  std::size_t pairs_ = 0;
  std::uint64_t lastId_ = 0;
  std::size_t forgotten_ = 0;
};

}  // namespace corvane::store::journal_format
