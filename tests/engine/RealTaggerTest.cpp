// Files written by real taggers, made at test time: a second of sound encoded by lame, tagged
// by id3v2 (ID3v2.3 and ID3v1 in the bytes it is given), eyeD3 (ID3v2.4, or UTF-16 ID3v2.3)
// and mutagen (ID3v2.4 in UTF-8, or ID3v2.3). For each, the texts our reader finds equal what
// mutagen reads, and the run gives the file the name these rules make.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/TagReader.h"
#include "platform/CodePage.h"
#include "platform/IoError.h"
#include "tests/engine/FolderRunSupport.h"
#include "tests/support/MemorySource.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Debian's python3-mutagen is installed for the system's interpreter.
constexpr const char* kPython = "/usr/bin/python3";

// Prints what mutagen reads: "v2 <major>" or "v2 -", then "<id> <hex>" or "<id> -" for the
// three frames, then the same for the ID3v1 fields. The hex is of the UTF-8 text, or of the
// bytes where mutagen takes them as Latin-1 (ID3v1, encoding 0: "<id>0"), which this program
// takes as Windows-1251.
constexpr const char* kMutagenRead = R"(
import sys
from mutagen.id3 import ID3, ID3NoHeaderError, ParseID3v1
path = sys.argv[1]
ids = ('TIT2', 'TPE1', 'TRCK')
try:
    tag = ID3(path, load_v1=False, translate=False)
    print('v2', tag.version[1])
    for i in ids:
        f = tag.get(i)
        if f is None or not f.text:
            print(i, '-')
        elif f.encoding == 0:
            print(i + '0', str(f.text[0]).encode('latin-1').hex())
        else:
            print(i, str(f.text[0]).encode('utf-8').hex())
except ID3NoHeaderError:
    print('v2 -')
data = open(path, 'rb').read()
v1 = ParseID3v1(data[-128:]) if data[-128:-125] == b'TAG' else None
for i in ids:
    f = v1.get(i) if v1 else None
    print('v1' + i + '0', str(f.text[0]).encode('latin-1').hex() if f is not None and f.text else '-')
)";

// mutagen writing ID3v2.3 (it turns UTF-8 into UTF-16): title, artist, file.
constexpr const char* kMutagenWrite23 = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1
tag = ID3()
tag.add(TIT2(encoding=3, text=sys.argv[1]))
tag.add(TPE1(encoding=3, text=sys.argv[2]))
tag.save(sys.argv[3], v2_version=3)
)";

// mutagen writing ID3v2.3 frames of encoding 0 (ISO-8859-1), as a Western tagger does: title,
// artist, file. (Debian 12's mid3v2 has no option for the encoding.)
constexpr const char* kMutagenWriteLatin1 = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1
tag = ID3()
tag.add(TIT2(encoding=0, text=sys.argv[1]))
tag.add(TPE1(encoding=0, text=sys.argv[2]))
tag.save(sys.argv[3], v2_version=3)
)";

// Runs a program with the arguments, in a UTF-8 locale, and returns its standard output, or
// nothing when it could not run or failed.
std::optional<std::string> RunProgram(const Args& args) {
  // The call is a fork, an exec and a pipe that carries the child's output back. A pipe that
  // cannot be made, a failed fork, a program that cannot start, a signal and a non-zero exit give
  // the caller the same empty result.
  int out[2];
  if (::pipe(out) != 0)
    return std::nullopt;
  // A failed fork (-1) takes the parent's path: closing the write end makes the read loop end at
  // once, and the `pid < 0` test below returns before waitpid, which would take -1 as "wait for
  // any child".
  const pid_t pid = ::fork();
  // The child leaves by execvp or by _exit(127). _exit does not flush stdio buffers copied from
  // the test process or run its exit handlers, and 127 reaches the parent as a failure.
  if (pid == 0) {
    ::dup2(out[1], 1);
    // Error output is dropped, so the text returned holds standard output and nothing else.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::close(out[0]);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // The pointers refer to the strings in `args`, which stay alive until exec replaces the
    // process image. execvp wants non-const pointers, hence the cast.
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  // The output is read to its end before waitpid. A child that writes more than the pipe holds
  // would block, and a parent already waiting for it would wait for good. The end is seen because
  // the parent has closed its own copy of the write end.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return std::nullopt;
  return text;
}

// The name is handed to the shell as `$0`, not pasted into the command, so its characters are not
// parsed as shell code. A full path such as kPython's works as well as a bare name; the exit
// status alone decides.
bool Installed(const std::string& program) {
  return RunProgram({"sh", "-c", "command -v \"$0\"", program}).has_value();
}

// Turns two digits into one byte: "d094" gives D0 94, the UTF-8 form of "Д". A single digit left
// at the end is dropped by the loop's bound, and a pair that does not start with a hex digit makes
// std::stoi throw.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// A second of a 440 Hz tone as 8 kHz mono WAV.
Bytes Wave() {
  constexpr std::uint32_t kRate = 8000;
  // Appends the lowest n bytes of v, least significant first, as WAV stores numbers: le(w, 8000,
  // 4) adds 40 1F 00 00.
  const auto le = [](Bytes& b, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
      b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  Bytes w = ToBytes("RIFF");
  // The RIFF size counts what follows this field: 36 bytes of headers and 2 bytes for each of the
  // 8000 samples, 16036 in all.
  le(w, 36 + 2 * kRate, 4);
  for (unsigned char c : std::string("WAVEfmt "))
    w.push_back(c);
  // The format chunk: 16 bytes long, PCM, one channel, 8000 samples and 16000 bytes a second, 2
  // bytes a sample frame. The 16 bits per sample follow on the next line. The byte rate and frame
  // size must agree with the rate and sample width.
  le(w, 16, 4), le(w, 1, 2), le(w, 1, 2), le(w, kRate, 4), le(w, 2 * kRate, 4), le(w, 2, 2);
  le(w, 16, 2);
  for (unsigned char c : std::string("data"))
    w.push_back(c);
  // The data size must match the samples the loop below appends: 8000 of them, 16000 bytes.
  le(w, 2 * kRate, 4);
  for (std::uint32_t i = 0; i < kRate; ++i)
    le(w, static_cast<std::uint16_t>(8000 * std::sin(i * 2 * M_PI * 440 / kRate)), 2);
  return w;
}

// Cover art as eyeD3 takes it: a JPEG start, then `size` bytes, so the picture frame alone is
// larger than the 512-byte frame window.
Bytes Cover(std::size_t size) {
  // The 16 is the length of the JFIF segment: its own two bytes, the four letters and the ten
  // bytes after them. With the end marker the result is `size` + 22 bytes. It has the markers of a
  // JPEG but no picture data that could be decoded.
  return Concat({{0xFF, 0xD8, 0xFF, 0xE0, 0, 16},
                 ToBytes("JFIF"),
                 {0, 1, 1, 0, 0, 1, 0, 1, 0, 0},
                 Bytes(size, 0),
                 {0xFF, 0xD9}});
}

// The covers a command names as "@cover", "@cover5k" or "@cover50k" (before ":FRONT_COVER").
const std::pair<const char*, std::size_t> kCovers[] = {
    {"cover", 3000}, {"cover5k", 5000}, {"cover50k", 50000}};

// The size an ID3v2 header gives its tag (after the header's 10 bytes).
std::size_t SyncSafeSize(const Bytes& file) {
  // Each size byte carries seven bits, so 00 00 02 01 means 2 * 128 + 1 = 257. The caller must
  // make sure that the file has at least 10 bytes and starts with an ID3v2 header; neither is
  // checked here.
  std::size_t size = 0;
  for (std::size_t i = 6; i < 10; ++i)
    size = size << 7 | (file[i] & 0x7F);
  return size;
}

// Tag texts as mutagen reads them, UTF-8 (ID3v1 fields: their bytes).
struct MutagenView {
  std::string Version;  // "3", "4" or "-"
  // Keyed by frame id, with "v1" in front for ID3v1 fields: "TIT2", "v1TIT2". A text that mutagen
  // does not report has no entry.
  std::map<std::string, std::string> Texts;
};

// Returns nothing when the script fails, which is different from a file without tags: that gives
// Version "-" and no texts.
std::optional<MutagenView> ReadWithMutagen(const fs::path& file) {
  const std::optional<std::string> out = RunProgram({kPython, "-c", kMutagenRead, file.string()});
  if (!out)
    return std::nullopt;
  MutagenView view;
  std::istringstream lines(*out);
  std::string key, value;
  // The lines are split at white space. Hex keeps the spaces inside a title from breaking this up.
  while (lines >> key >> value) {
    // "TIT20" marks single-byte text: the 0 is cut off and the bytes are converted from
    // Windows-1251. "TIT2" is UTF-8 already. The mark is unambiguous because none of the three ids
    // ends in 0 by itself.
    if (key == "v2")
      view.Version = value;
    else if (value != "-" && key.ends_with('0'))
      view.Texts[key.substr(0, key.size() - 1)] = platform::Cp1251ToUtf8(FromHex(value));
    else if (value != "-")
      view.Texts[key] = FromHex(value);
  }
  return view;
}

// One row of the table: how to tag a copy of the tone, which options to run with and the one name
// the folder must then hold.
struct Case {
  const char* name;
  // Run in order on the same file, so a second tagger adds to what the first one wrote.
  std::vector<Args> commands;  // each gets the file's path as its last argument
  // Changes a PlainOptions() value in place. It is a plain function pointer, so the lambdas in the
  // table cannot capture anything.
  void (*options)(NamingOptions&);
  std::string after;                // the file's name after the run
  // When set, the test also reads the tag without ReadId3v24And22 and expects an empty title.
  bool titleOutsideWindow = false;  // beyond the 512-byte frame window
};

// GoogleTest finds this by its name and argument type, and prints the row's name in messages
// instead of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

std::string Cp(const std::string& utf8) {
  return platform::Utf8ToCp1251(utf8);
}

// UTF-8 text of characters below U+0100 as ISO-8859-1 bytes.
std::string Latin1(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // Joins a two-byte sequence into one byte: "ö" is C3 B6, and 3 << 6 | 0x36 is F6. Characters
    // above U+00FF would lose bits here, so callers must keep to the stated range. A lead byte
    // with nothing after it is copied as it is.
    if (c >= 0xC0 && i + 1 < utf8.size())
      out.push_back(static_cast<char>((c & 0x1F) << 6 | (utf8[++i] & 0x3F)));
    else
      out.push_back(static_cast<char>(c));
  }
  return out;
}

// 45 characters, of which an ID3v1 title field holds 30. It must stand before kCases, whose
// initializer calls substr on it: variables of one file are initialized in the order they are
// written.
const std::string kLongTitle = "A title that is longer than thirty characters";

// Several rows repeat a command and change just the options, so the difference in the expected
// name comes from the options. Where "track.mp3" is expected, the reading allowed by the options
// finds no title and the file keeps its name.
const Case kCases[] = {
    {"id3v2 Cyrillic in Windows-1251, ID3v1 first",
     {{"id3v2", "-a", Cp("ДДТ"), "-t", Cp("Что такое осень"), "-T", "5"}},
     [](NamingOptions& o) { o.Numbering = o.AddAuthor = o.TrackFromTags = true; },
     "05 - ДДТ - Что такое осень.mp3"},
    {"id3v2 Cyrillic in Windows-1251, ID3v2.3 first",
     {{"id3v2", "-a", Cp("ДДТ"), "-t", Cp("что такое осень")}},
     [](NamingOptions& o) { o.AddAuthor = o.FixCase = true, o.TagOrder = 1; },
     "Ддт - Что Такое Осень.mp3"},
    {"id3v2 title longer than 30 characters, ID3v1 first",
     {{"id3v2", "-a", "Band", "-t", kLongTitle}},
     [](NamingOptions& o) { o.AddAuthor = true; },
     "Band - " + kLongTitle.substr(0, 30) + ".mp3"},
    {"id3v2 title longer than 30 characters, ID3v2.3 first",
     {{"id3v2", "-a", "Band", "-t", kLongTitle}},
     [](NamingOptions& o) { o.AddAuthor = true, o.TagOrder = 1; },
     "Band - " + kLongTitle + ".mp3"},
    {"id3v2 ID3v1 only",
     {{"id3v2", "-1", "-a", Cp("Кино"), "-t", Cp("Группа крови"), "-T", "3"}},
     [](NamingOptions& o) { o.Numbering = o.AddAuthor = o.TrackFromTags = true, o.TagOrder = 1; },
     "03 - Кино - Группа крови.mp3"},
    {"eyeD3 ID3v1 only: Latin-1 bytes read as Windows-1251",
     {{"eyeD3", "-1", "-a", "Björk", "-t", "Jóga"}},
     [](NamingOptions& o) { o.AddAuthor = true; },
     "Bjцrk - Jуga.mp3"},
    {"eyeD3 UTF-16 ID3v2.3, Latin accents",
     {{"eyeD3", "--to-v2.3", "-a", "Björk", "-t", "Jóga", "-n", "4"}},
     [](NamingOptions& o) { o.Numbering = o.AddAuthor = o.TrackFromTags = true, o.TagOrder = 1; },
     "04 - Björk - Jóga.mp3"},
    {"eyeD3 UTF-16 ID3v2.3, forbidden characters",
     {{"eyeD3", "--to-v2.3", "-a", "AC/DC", "-t", "Live: Who? *Me*. \\ \"Say\""}},
     [](NamingOptions& o) { o.AddAuthor = true, o.TagOrder = 1; },
     "AC_DC - Live_ Who_ _Me_ _ \"Say\".mp3"},
    {"eyeD3 UTF-16 ID3v2.3, cover art before the title, whole tag",
     {{"eyeD3", "--to-v2.3", "--add-image", "@cover:FRONT_COVER", "-a", "Band", "-t", "Song"}},
     [](NamingOptions& o) { o.TagOrder = 1, o.ReadId3v24And22 = true; },
     "Song.mp3",
     true},
    {"eyeD3 UTF-16 ID3v2.3, 5 KB cover before the title, whole tag",
     {{"eyeD3", "--to-v2.3", "--add-image", "@cover5k:FRONT_COVER", "-a", "Кино", "-t",
       "Группа крови", "-n", "2"}},
     [](NamingOptions& o) {
       // The track number 2 is written with two digits, as "02".
       o.Numbering = o.AddAuthor = o.TrackFromTags = true, o.TagOrder = 1;
       // Despite its name the option matters for this version 3 tag too: it has the reader walk
       // the whole tag, past the 5 KB picture that fills the window.
       o.ReadId3v24And22 = true;
     },
     "02 - Кино - Группа крови.mp3",
     true},
    {"eyeD3 UTF-16 ID3v2.3, 50 KB cover before the title, whole tag",
     {{"eyeD3", "--to-v2.3", "--add-image", "@cover50k:FRONT_COVER", "-a", "Björk", "-t", "Jóga"}},
     [](NamingOptions& o) { o.AddAuthor = true, o.TagOrder = 1, o.ReadId3v24And22 = true; },
     "Björk - Jóga.mp3",
     true},
    {"eyeD3 UTF-16 ID3v2.3, 50 KB cover before the title, window only",
     {{"eyeD3", "--to-v2.3", "--add-image", "@cover50k:FRONT_COVER", "-a", "Björk", "-t", "Jóga"}},
     [](NamingOptions& o) { o.AddAuthor = true, o.TagOrder = 1; },
     "track.mp3",
     true},
    {"eyeD3 ID3v2.4 only, not asked for",
     {{"eyeD3", "-a", "Кино", "-t", "Группа крови"}},
     [](NamingOptions& o) { o.AddAuthor = true, o.TagOrder = 1; },
     "track.mp3"},
    {"eyeD3 ID3v2.4 only, cover art before the title",
     {{"eyeD3", "--add-image", "@cover:FRONT_COVER", "-a", "Кино", "-t", "Группа крови"}},
     [](NamingOptions& o) { o.AddAuthor = true, o.TagOrder = 1, o.ReadId3v24And22 = true; },
     "Кино - Группа крови.mp3"},
    {"mid3v2 ID3v2.4 UTF-8, CJK",
     {{"mid3v2", "-a", "坂本龍一", "-t", "戦場のメリークリスマス", "-T", "1/12"}},
     [](NamingOptions& o) {
       // The track is tagged as "1/12"; the name takes the number before the slash, padded to
       // "01".
       o.Numbering = o.AddAuthor = o.TrackFromTags = true, o.TagOrder = 1;
       // The tag here is version 4, which is left unread without this option, as the row "eyeD3
       // ID3v2.4 only, not asked for" shows.
       o.ReadId3v24And22 = true;
     },
     "01 - 坂本龍一 - 戦場のメリークリスマス.mp3"},
    {"mid3v2 ID3v2.4 over id3v2's ID3v1, asked for",
     {{"id3v2", "-1", "-a", "Band", "-t", "Title"}, {"mid3v2", "-a", "Bänd", "-t", "Tïtle 日本"}},
     [](NamingOptions& o) { o.AddAuthor = true, o.TagOrder = 1, o.ReadId3v24And22 = true; },
     "Bänd - Tïtle 日本.mp3"},
    {"mid3v2 ID3v2.4 over id3v2's ID3v1, not asked for",
     {{"id3v2", "-1", "-a", "Band", "-t", "Title"}, {"mid3v2", "-a", "Bänd", "-t", "Tïtle 日本"}},
     [](NamingOptions& o) { o.AddAuthor = true, o.TagOrder = 1; },
     "Bдnd - Tпtle _.mp3"},
    // A name pattern takes the album, the year and the disc as each tagger writes them.
    {"id3v2 album and year in ID3v2.3 and ID3v1, pattern, ID3v1 first",
     {{"id3v2", "-a", "Band", "-t", "Song", "-A", Cp("Лучшее"), "-y", "1999"}},
     [](NamingOptions& o) { o.Pattern = "[%y ][%b - ]%a - %t"; },
     "1999 Лучшее - Band - Song.mp3"},
    // eyeD3 writes the disc as "02", and the recording date as version 3's TYER.
    {"eyeD3 UTF-16 ID3v2.3 album, year and disc, pattern",
     {{"eyeD3", "--to-v2.3", "-a", "Björk", "-t", "Jóga", "-A", "Homogenic", "--recording-date",
       "1997", "-d", "2"}},
     [](NamingOptions& o) { o.Pattern = "[CD%c - ]%b (%y) - %t", o.TagOrder = 1; },
     "CD02 - Homogenic (1997) - Jóga.mp3"},
    {"mid3v2 ID3v2.4 album, date and disc, pattern",
     {{"mid3v2", "-a", "Кино", "-t", "Группа крови", "-A", "Звезда по имени Солнце", "-y",
       "1989-10-01", "--TPOS", "1/2"}},
     [](NamingOptions& o) {
       // The tag holds more than the name takes: "1989-10-01" gives the year 1989, and disc "1/2"
       // gives "1. ".
       o.Pattern = "%y - %b - [%c. ]%t", o.TagOrder = 1, o.ReadId3v24And22 = true;
     },
     "1989 - Звезда по имени Солнце - 1. Группа крови.mp3"},
    {"id3v2 Latin-1 accents, ISO-8859-1, ID3v1 first",
     {{"id3v2", "-a", Latin1("Björk"), "-t", Latin1("Jóga")}},
     [](NamingOptions& o) { o.AddAuthor = true, o.SingleByteText = SingleByteEncoding::Latin1; },
     "Björk - Jóga.mp3"},
    {"id3v2 Latin-1 accents, automatic, ID3v2.3 first",
     {{"id3v2", "-a", Latin1("Motörhead"), "-t", Latin1("Ace of Spades (Live à Paris)")}},
     [](NamingOptions& o) {
       // The byte F6 is "ö" in ISO-8859-1 and "ц" in Windows-1251. Automatic has to settle on the
       // first for these texts.
       o.AddAuthor = true, o.TagOrder = 1, o.SingleByteText = SingleByteEncoding::Automatic;
     },
     "Motörhead - Ace of Spades (Live à Paris).mp3"},
    {"id3v2 Cyrillic in Windows-1251, automatic",
     {{"id3v2", "-a", Cp("ДДТ"), "-t", Cp("Что такое осень")}},
     [](NamingOptions& o) {
       // The counterpart of the row above: under the same setting, Cyrillic bytes must still be
       // read as Windows-1251.
       o.AddAuthor = true, o.TagOrder = 1, o.SingleByteText = SingleByteEncoding::Automatic;
     },
     "ДДТ - Что такое осень.mp3"},
    {"id3v2 Cyrillic in Windows-1251 taken as ISO-8859-1",
     {{"id3v2", "-a", Cp("Кино"), "-t", Cp("Песня")}},
     [](NamingOptions& o) { o.AddAuthor = true, o.SingleByteText = SingleByteEncoding::Latin1; },
     "Êèíî - Ïåñíÿ.mp3"},
    {"eyeD3 ID3v1 only: Latin-1 bytes, automatic",
     {{"eyeD3", "-1", "-a", "Björk", "-t", "Jóga"}},
     [](NamingOptions& o) { o.AddAuthor = true, o.SingleByteText = SingleByteEncoding::Automatic; },
     "Björk - Jóga.mp3"},
    {"mutagen ID3v2.3 in Latin-1, automatic",
     {{kPython, "-c", kMutagenWriteLatin1, "Ágætis byrjun", "Sigur Rós"}},
     [](NamingOptions& o) {
       // The next row runs the same command without this setting and gets "Sigur Rуs - Бgжtis
       // byrjun", from the same bytes F3, C1 and E6.
       o.AddAuthor = true, o.TagOrder = 1, o.SingleByteText = SingleByteEncoding::Automatic;
     },
     "Sigur Rós - Ágætis byrjun.mp3"},
    {"mutagen ID3v2.3 in Latin-1, Windows-1251 as ever",
     {{kPython, "-c", kMutagenWriteLatin1, "Ágætis byrjun", "Sigur Rós"}},
     [](NamingOptions& o) { o.AddAuthor = true, o.TagOrder = 1; },
     "Sigur Rуs - Бgжtis byrjun.mp3"},
    {"mutagen ID3v2.3, Greek with case correction",
     {{kPython, "-c", kMutagenWrite23, "ΚΑΛΗΜΕΡΑ κόσμε", "Ελλάδα"}},
     [](NamingOptions& o) { o.AddAuthor = o.FixCase = true, o.TagOrder = 1; },
     "Ελλάδα - Καλημερα Κόσμε.mp3"},
};

// Holds the encoded tone and the covers for a whole suite, so lame runs once per suite and not
// once per row. Tests copy the tone into a folder of their own before tagging it. The TEST_F tests
// below have no parameter and must not call GetParam().
class RealTaggerTest : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    // Without lame the folder stays null. The tests look for lame first and skip, before they use
    // the pointer.
    if (!Installed("lame"))
      return;
    folder_ = new TempDir;
    WriteFile(folder_->Path() / "tone.wav", Wave());
    // The file stem must equal the word after "@" in a command, since the test builds the path
    // from it.
    for (const auto& [stem, size] : kCovers)
      WriteFile(folder_->Path() / (std::string(stem) + ".jpg"), Cover(size));
    // A failed encoder may leave part of a file behind. It is removed because the tests take the
    // presence of tone.mp3 as the sign of success.
    if (!RunProgram({"lame", "--quiet", "-b", "32", (folder_->Path() / "tone.wav").string(),
                     (folder_->Path() / "tone.mp3").string()}))
      fs::remove(folder_->Path() / "tone.mp3");
  }
  static void TearDownTestSuite() {
    delete folder_;
    // Setup and teardown run for two suites, this class's plain tests and its "Files/"
    // instantiation, so the pointer must not be left dangling between them. Deleting it when null
    // does nothing.
    folder_ = nullptr;
  }
  static TempDir* folder_;
};
TempDir* RealTaggerTest::folder_ = nullptr;

// Tags a copy of the tone, compares our reader with mutagen on the same bytes, and then lets a run
// rename the file. The comparison must come first, because the run changes the file's name.
TEST_P(RealTaggerTest, ReadsAsMutagenAndNames) {
  const Case& c = GetParam();
  // Python is needed in every row, whatever tagger it uses, because mutagen reads each result
  // back. The set keeps a program named twice from being looked for twice.
  std::set<std::string> tools{"lame", kPython};
  for (const Args& command : c.commands)
    tools.insert(command[0]);
  for (const std::string& tool : tools) {
    if (!Installed(tool))
      GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
  }
  if (!RunProgram({kPython, "-c", "import mutagen"}))
    GTEST_SKIP() << "python3-mutagen is not installed (scripts/setup.sh installs it)";
  // The pointer is tested before it is used for the path.
  ASSERT_TRUE(folder_ && fs::exists(folder_->Path() / "tone.mp3")) << "lame failed";

  // This folder holds nothing but the track, since the last check compares its whole listing. The
  // covers stay in the shared folder for that reason.
  TempDir t;
  const fs::path file = t.Path() / "track.mp3";
  fs::copy_file(folder_->Path() / "tone.mp3", file);
  for (Args command : c.commands) {
    for (std::string& a : command) {
      // "@cover5k:FRONT_COVER" has its colon at 8, so substr(1, 7) gives "cover5k" and the
      // argument becomes the path of cover5k.jpg followed by ":FRONT_COVER". The colon must be
      // there.
      if (a.starts_with("@cover")) {
        const std::size_t colon = a.find(':');
        a = (folder_->Path() / (a.substr(1, colon - 1) + ".jpg")).string() + a.substr(colon);
      }
    }
    command.push_back(file.string());
    ASSERT_TRUE(RunProgram(command)) << command[0] << " failed";
  }

  const std::optional<MutagenView> mutagen = ReadWithMutagen(file);
  ASSERT_TRUE(mutagen) << "mutagen could not read the file";
  const Bytes bytes = ReadFile(file);
  // Asks for the track and both tag versions whatever the row's own options are, so the comparison
  // with mutagen also covers tags that the row leaves unread.
  NamingOptions all;
  all.TrackFromTags = true;
  all.ReadId3v24And22 = true;
  MemorySource source(bytes);
  const TagResult v2 = ReadId3v2(source, all);
  // Mutagen's "-" means no ID3v2 tag, and then our reader must not find one either.
  EXPECT_EQ(v2.Found, mutagen->Version == "3" || mutagen->Version == "4");
  // A text that mutagen lacks counts as empty, to match the empty field expected from our reader.
  const auto text = [&](const std::string& id) {
    const auto found = mutagen->Texts.find(id);
    return found == mutagen->Texts.end() ? std::string() : found->second;
  };
  if (c.titleOutsideWindow) {
    // The whole walk finds it (checked above with `all`); the 512-byte window does not.
    NamingOptions window = all;
    window.ReadId3v24And22 = false;
    MemorySource again(bytes);
    // Makes sure that there is a title to miss; without one, the empty result of the next check
    // would prove nothing.
    EXPECT_NE(text("TIT2"), "");
    EXPECT_EQ(ReadId3v2(again, window).Info.Title, "");
  }
  // A version 3 text in the window keeps the NUL terminator that mutagen writes (and drops
  // when reading).
  const auto unterminated = [](std::string s) { return s.erase(s.find_last_not_of('\0') + 1); };
  // For a text that is empty or all NULs, find_last_not_of gives npos, npos + 1 wraps to 0, and
  // erase(0) leaves an empty string.
  EXPECT_EQ(unterminated(v2.Info.Title), text("TIT2"));
  EXPECT_EQ(unterminated(v2.Info.Artist), text("TPE1"));
  // The text is compared as tagged, "1/12" included; it is cut down to a number when the name is
  // made.
  EXPECT_EQ(unterminated(v2.Info.Track), text("TRCK"));
  const TagResult v1 = ReadId3v1(source, all);
  // An ID3v1 tag is the last 128 bytes and starts with "TAG". The size is tested first, so that
  // the subtraction cannot wrap for a shorter file.
  EXPECT_EQ(v1.Found, bytes.size() >= 128 && bytes[bytes.size() - 128] == 'T' &&
                          bytes[bytes.size() - 127] == 'A' && bytes[bytes.size() - 126] == 'G');
  // `all` keeps the default encoding, and ReadWithMutagen converts these bytes from Windows-1251.
  // Rows tagged in ISO-8859-1 are therefore compared as "Bjцrk" on both sides; the row's own
  // encoding takes effect in the run below.
  EXPECT_EQ(v1.Info.Title, text("v1TIT2"));
  EXPECT_EQ(v1.Info.Artist, text("v1TPE1"));
  EXPECT_EQ(v1.Info.Track, text("v1TRCK"));

  NamingOptions options = PlainOptions();
  c.options(options);
  RunFolder(t.Folder(), options);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(t.Path()))
    names.insert(entry.path().filename().string());
  // Comparing the whole listing also catches a stray file or an old name left beside the new one.
  EXPECT_EQ(names, std::set<std::string>{c.after});
}

// One folder of Western and Russian files from several taggers, run once under automatic:
// each file is read in its own encoding, where Windows-1251 spoils the Western ones.
TEST_F(RealTaggerTest, AMixedFolderUnderAutomatic) {
  for (const char* tool : {"lame", "id3v2", "eyeD3", kPython}) {
    if (!Installed(tool))
      GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
  }
  if (!RunProgram({kPython, "-c", "import mutagen"}))
    GTEST_SKIP() << "python3-mutagen is not installed (scripts/setup.sh installs it)";
  ASSERT_TRUE(folder_ && fs::exists(folder_->Path() / "tone.mp3")) << "lame failed";
  // The commands lack the file's path, which `run` appends.
  const std::vector<Args> files = {
      {"id3v2", "-a", Latin1("Björk"), "-t", Latin1("Jóga")},
      {"id3v2", "-a", Cp("Кино"), "-t", Cp("Группа крови")},
      {"id3v2", "-1", "-a", Cp("Земфира"), "-t", Cp("Ромашки")},
      {kPython, "-c", kMutagenWriteLatin1, "Ágætis byrjun", "Sigur Rós"},
      {"eyeD3", "--to-v2.3", "-a", "Ελλάδα", "-t", "Καλημέρα"},
      {"id3v2", "-a", "ABBA", "-t", "Waterloo"},
  };
  // Tags a fresh set of files for each encoding, so the second run does not see names made by the
  // first. It returns a value, so it uses EXPECT_TRUE: the ASSERT macros need a function that
  // returns void.
  const auto run = [&](SingleByteEncoding encoding) {
    TempDir t;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const fs::path file = t.Path() / ("f" + std::to_string(i) + ".mp3");
      fs::copy_file(folder_->Path() / "tone.mp3", file);
      Args command = files[i];
      command.push_back(file.string());
      EXPECT_TRUE(RunProgram(command)) << command[0] << " failed";
    }
    NamingOptions options = PlainOptions();
    options.AddAuthor = true;
    // ID3v2 comes first, but the file tagged with "-1" has ID3v1 alone and must still get its name
    // from there.
    options.TagOrder = 1;
    options.SingleByteText = encoding;
    RunFolder(t.Folder(), options);
    return Names(t.Path());
  };
  EXPECT_EQ(run(SingleByteEncoding::Automatic),
            (std::set<std::string>{"Björk - Jóga.mp3", "Кино - Группа крови.mp3",
                                   "Земфира - Ромашки.mp3", "Sigur Rós - Ágætis byrjun.mp3",
                                   "Ελλάδα - Καλημέρα.mp3", "ABBA - Waterloo.mp3"}));
  // Two names differ from the automatic run, the ones from accented Latin-1 bytes. The Greek name
  // is the same in both, as eyeD3 wrote it in UTF-16.
  EXPECT_EQ(run(SingleByteEncoding::Windows1251),
            (std::set<std::string>{"Bjцrk - Jуga.mp3", "Кино - Группа крови.mp3",
                                   "Земфира - Ромашки.mp3", "Sigur Rуs - Бgжtis byrjun.mp3",
                                   "Ελλάδα - Καλημέρα.mp3", "ABBA - Waterloo.mp3"}));
}

// Broken downloads beside a good file: 0 bytes, an eyeD3 file cut right after its tag, a
// server's error page saved as .mp3. Without "skip unreadable files" the first of them ends
// the run; with it each is logged and the run goes on.
TEST_F(RealTaggerTest, BrokenDownloadsEndTheRunOrAreSkipped) {
  for (const char* tool : {"lame", "eyeD3"}) {
    if (!Installed(tool))
      GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
  }
  ASSERT_TRUE(folder_ && fs::exists(folder_->Path() / "tone.mp3")) << "lame failed";
  // Both settings start from the same five files in a new folder.
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    TempDir t;
    // The digits fix the order of the run, so it is known which files come before the first broken
    // one.
    const fs::path good = t.Path() / "1.mp3", cut = t.Path() / "2.mp3";
    fs::copy_file(folder_->Path() / "tone.mp3", good);
    fs::copy_file(folder_->Path() / "tone.mp3", cut);
    for (const fs::path& file : {good, cut})
      ASSERT_TRUE(RunProgram({"eyeD3", "--to-v2.3", "-a", "Band", "-t",
                              "Song " + file.stem().string(), file.string()}));
    Bytes bytes = ReadFile(cut);
    // SyncSafeSize reads bytes 6 to 9.
    ASSERT_GE(bytes.size(), 10u);
    const std::size_t tagEnd = 10 + SyncSafeSize(bytes);
    // 522 is the 10-byte header plus the 512-byte window. A file cut below that cannot fill the
    // window, which is what makes reading 2.mp3 fail.
    ASSERT_LT(tagEnd, 522u) << "eyeD3's tag reaches past the frame window";
    bytes.resize(tagEnd);
    WriteFile(cut, bytes);
    WriteFile(t.Path() / "3.mp3", {});
    WriteFile(t.Path() / "4.mp3", ToBytes("<html><body>404 Not Found</body></html>\n"));
    // Copied after tagging, so it has the title "Song 1" too. The numbers keep the two new names
    // apart.
    fs::copy_file(good, t.Path() / "5.mp3");

    NamingOptions options = PlainOptions();
    options.Numbering = true;
    options.TagOrder = 1;
    options.SkipUnreadable = skip;
    if (!skip) {
      EXPECT_THROW(RunFolder(t.Folder(), options), platform::IoError);
      // The rename made before the failure stays, and nothing after the broken file is touched.
      EXPECT_EQ(Names(t.Path()),
                (std::set<std::string>{"01 - Song 1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3"}));
      continue;
    }
    const std::vector<std::string> lines = RunFolder(t.Folder(), options);
    // The first two lines and the last are left out; what remains must be the three skipped files,
    // in order.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end() - 1),
              (std::vector<std::string>{"Cannot read [2.mp3]: Read beyond end of file",
                                        "Cannot read [3.mp3]: Read beyond end of file",
                                        "Cannot read [4.mp3]: I/O error 131"}));
    // Skipped files still use up their numbers: the fifth file becomes 05, not 02.
    EXPECT_EQ(Names(t.Path()), (std::set<std::string>{"01 - Song 1.mp3", "2.mp3", "3.mp3", "4.mp3",
                                                      "05 - Song 1.mp3"}));
  }
}

// GoogleTest takes letters, digits and underscores in these names, so "mid3v2 ID3v2.4 UTF-8, CJK"
// becomes "mid3v2_ID3v2_4_UTF_8__CJK". Two rows must not differ in punctuation alone, as their
// names would then be equal, which it rejects.
std::string RowName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  // std::isalnum is undefined for negative values, which a plain char can hold, hence the cast.
  for (const char* p = info.param.name; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

// Reads kCases while the program is still starting up, so it has to stay below the table in this
// file.
INSTANTIATE_TEST_SUITE_P(Files, RealTaggerTest, ::testing::ValuesIn(kCases), RowName);

}  // namespace
}  // namespace corvane::test
