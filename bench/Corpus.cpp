/*
 * Builds a folder of small tagged files for timed runs, and counts those still under their
 * starting names. Each file's name and tags follow from its index alone, so two corpora of one
 * size match. WriteCorpus creates files relative to an open folder descriptor; a failed step
 * throws and leaves what was written so far.
 */
#include "bench/Corpus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/Descriptor.h"
#include "tests/support/Id3Fixture.h"

namespace corvane::bench {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

void WriteOne(int dirFd, const std::string& name, const std::vector<unsigned char>& bytes) {
  // O_EXCL turns a name that is already there into an error instead of overwriting it.
  platform::Descriptor fd(
      ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (fd.Get() < 0)
    Fail("cannot create", name);
  if (::write(fd.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    Fail("cannot write", name);
  // Closed by hand, so that an error the close reports is not lost.
  if (::close(fd.Release()) != 0)
    Fail("cannot close", name);
}

std::string Numbered(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string CorpusName(int index) {
  return Numbered("track%05d.mp3", index);
}

std::vector<unsigned char> CorpusFile(int index) {
  using namespace corvane::test;
  // Index 250 gives Song 00250, Artist 002 and track 51/100: a hundred songs share one artist.
  const std::string title = Numbered("Song %05d", index);
  const std::string artist = Numbered("Artist %03d", index / 100);
  const std::string track = Numbered("%d/100", index % 100 + 1);
  // The filler takes what the two tags leave: 4096 - 1024 - 128 = 2944 bytes.
  constexpr std::size_t kHead = 1024, kTail = 128;
  Bytes bytes =
      Concat({Id3v2({TextFrame("TIT2", title), TextFrame("TPE1", artist), TextFrame("TRCK", track)},
                    3, kHead),
              Audio(kCorpusFileSize - kHead - kTail), Id3v1(title, artist, index % 100 + 1)});
  return bytes;
}

static void WriteFiles(int dirFd, int first, int last) {
  for (int i = first; i < last; ++i)
    WriteOne(dirFd, CorpusName(i), CorpusFile(i));
}

void WriteCorpus(const std::filesystem::path& root, int files, int perFolder) {
  std::filesystem::create_directories(root.parent_path());
  if (!std::filesystem::create_directory(root))
    Fail("already exists:", root);
  platform::Descriptor rootFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (rootFd.Get() < 0)
    Fail("cannot open", root);
  if (perFolder <= 0) {
    WriteFiles(rootFd.Get(), 0, files);
  } else {
    // With 250 files in folders of 100, first is 0, 100 and 200, and d0002 gets only indexes 200
    // to 249. Indexes run on across folders, so no file name occurs twice.
    for (int first = 0; first < files; first += perFolder) {
      const std::string sub = Numbered("d%04d", first / perFolder);
      if (::mkdirat(rootFd.Get(), sub.c_str(), 0755) != 0)
        Fail("cannot create", root / sub);
      platform::Descriptor dirFd(
          ::openat(rootFd.Get(), sub.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (dirFd.Get() < 0)
        Fail("cannot open", root / sub);
      WriteFiles(dirFd.Get(), first, std::min(files, first + perFolder));
    }
  }
  // One call flushes the whole file system holding the root, subfolders included.
  if (::syncfs(rootFd.Get()) != 0)
    Fail("cannot sync", root);
}

int CountUnrenamed(const std::filesystem::path& root) {
  int count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("track") && name.ends_with(".mp3"))
      ++count;
  }
  return count;
}

}  // namespace corvane::bench
