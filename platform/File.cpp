/*
 * Opens regular files for reading and reads them at explicit offsets, so the descriptor's own file
 * position plays no part. ReadInPieces and InFile both open through OpenForReading and read
 * through ReadAt. InFile keeps its own position, which Seek sets and Read advances, and throws
 * IoError, while the free functions hand errors back to the caller.
 */
#include "platform/File.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/IoError.h"

namespace corvane::platform {

FileStamp StampOf(const struct stat& st) {
  return {NodeId{st.st_dev, st.st_ino}, static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// A failed fstatfs also answers no, so a yes means the file system is known and not one of these
// three.
bool KeepsInodes(int dirFd) {
  constexpr long kMsdos = 0x4d44, kExfat = 0x2011BAB0, kFuse = 0x65735546;
  struct statfs fs {};
  return dirFd >= 0 && ::fstatfs(dirFd, &fs) == 0 && fs.f_type != kMsdos && fs.f_type != kExfat &&
         fs.f_type != kFuse;
}

Descriptor OpenForReading(int dirFd, const std::string& name, int& error, FileStamp* stamp) {
  // O_NONBLOCK keeps a FIFO from hanging the program until a writer appears. It stays set:
  // reads of the regular files taken below ignore it.
  Descriptor fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // Asks the open descriptor, not the name, so the type check and the stamp describe the file that
  // will be read even if the name is replaced meanwhile.
  struct stat st {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0) {
    error = errno;
    return Descriptor();
  }
  if (!S_ISREG(st.st_mode)) {
    error = EINVAL;
    return Descriptor();
  }
  if (stamp)
    *stamp = StampOf(st);
  return fd;
}

// Repeats short reads, so fewer bytes than asked for means the end of the file: 100 bytes at
// offset 950 of 1000 give 50. An error after some bytes still returns -1.
ssize_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return -1;
    if (n == 0)
      break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

FileRead ReadInPieces(const std::string& path, const std::function<bool(std::string_view)>& take) {
  int error = 0;
  const Descriptor fd = OpenForReading(AT_FDCWD, path, error);
  if (fd.Get() < 0)
    return {FileRead::Outcome::NotOpened, error};
  char buffer[65536];
  for (std::int64_t offset = 0;;) {
    const ssize_t n = ReadAt(fd.Get(), buffer, sizeof buffer, offset);
    if (n < 0)
      return {FileRead::Outcome::Failed, errno};
    // A false from take ends the read with the same result as the end of the file; an empty file
    // never reaches take.
    if (n == 0 || !take(std::string_view(buffer, static_cast<std::size_t>(n))))
      return {};
    offset += n;
  }
}

std::unique_ptr<InFile> InFile::OpenAt(int dirFd, const std::string& name, int* error) {
  int reason = EINVAL;
  Descriptor fd;
  FileStamp stamp;
  if (name.empty() || name.front() != '/')  // an absolute name would leave the folder
    fd = OpenForReading(dirFd, name, reason, &stamp);
  if (fd.Get() < 0) {
    if (error)
      *error = reason;
    return nullptr;
  }
  return std::unique_ptr<InFile>(new InFile(fd.Release(), stamp));
}

InFile::InFile(int fd, const FileStamp& stamp) : fd_(fd), stamp_(stamp) {}

InFile::~InFile() = default;

std::int64_t InFile::Size() {
  struct stat st {};
  if (::fstat(fd_.Get(), &st) != 0)
    ThrowIoError(errno);
  return st.st_size;
}

void InFile::Seek(std::int64_t position) {
  // The system's "negative seek" error number, as the run-time library reports it.
  if (position < 0)
    throw IoError("I/O error 131");
  position_ = position;
}

void InFile::Read(void* buffer, std::size_t count) {
  const ssize_t n = ReadAt(fd_.Get(), buffer, count, position_);
  if (n < 0)
    ThrowIoError(errno);
  // Moves on by the bytes that arrived, even when the read falls short and throws.
  position_ += n;
  if (static_cast<std::size_t>(n) < count)
    throw IoError("Read beyond end of file");
}

void InFile::Close() {
  fd_.Close();
}

}  // namespace corvane::platform
