#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ByteSource.h"
#include "platform/Descriptor.h"
#include "platform/Directory.h"

struct stat;

namespace corvane::platform {

// What tells a file from one put in its place: its identity, and its size and the time its
// content last changed, since a deleted file's inode number is given to the next new file.
// A rename leaves all of them as they are.
struct FileStamp {
  NodeId Id;
  std::int64_t Size = 0;
  std::int64_t Modified = 0;  // nanoseconds since the epoch
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const struct stat& st);

// Whether the file system of the folder `dirFd` keeps a file's inode number. FAT and exFAT
// (kernel or FUSE) and FUSE drivers in general make one up whenever a file is looked up
// afresh, as after the kernel has dropped it from its caches.
bool KeepsInodes(int dirFd);

// The one way the program opens a file to read: read-only, without blocking (a FIFO or device
// in the file's place cannot hang it) and only when it is a regular file (else EINVAL).
// `name` is inside the folder `dirFd`, or a path with AT_FDCWD. On failure the descriptor is
// invalid and `error` holds the reason. `stamp`, when given, receives the opened file's.
Descriptor OpenForReading(int dirFd, const std::string& name, int& error,
                          FileStamp* stamp = nullptr);

// Up to `count` bytes at `offset`, fewer only at the end of the file; -1 with errno when a
// read fails.
ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset);

// How reading a whole file ended.
struct FileRead {
  enum class Outcome {
    Read,       // to its end, or until the reader had enough
    NotOpened,  // missing, not a regular file, no permission
    Failed,     // a read failed after the file was opened
  };
  Outcome Result = Outcome::Read;
  int Error = 0;  // the reason, unless Read
};

// Reads the file at `path` from its start and hands the bytes to `take` piece by piece, until
// `take` returns false or the file ends.
FileRead ReadInPieces(const std::string& path, const std::function<bool(std::string_view)>& take);

// A file opened read-only. Open never blocks (a FIFO or device named *.mp3 is refused) and
// takes only regular files; it returns null when the file cannot be opened, which callers
// treat as an expected outcome. The descriptor is closed on every path.
class InFile : public ByteSource {
 public:
  // `name` (disk bytes) inside the open folder `dirFd`, so the folder's path is not walked
  // again. An absolute name, which would leave the folder, is refused.
  // `error`, when given, receives the reason of a failure.
  static std::unique_ptr<InFile> OpenAt(int dirFd, const std::string& name, int* error = nullptr);
  ~InFile() override;
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;

  std::int64_t Size() override;
  void Seek(std::int64_t position) override;
  void Read(void* buffer, std::size_t count) override;
  // Closes now and reports a failure as IoError; a second Close does nothing. The destructor
  // closes silently.
  void Close();
  // The file as it was opened (from its descriptor, so no other file can stand in for it).
  const FileStamp& Stamp() const { return stamp_; }

 private:
  InFile(int fd, const FileStamp& stamp);
  Descriptor fd_;
  FileStamp stamp_;
  std::int64_t position_ = 0;  // reads go through pread, so a seek costs no system call
};

}  // namespace corvane::platform
