#include "platform/File.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/IoError.h"

namespace corvane::platform {

std::unique_ptr<InFile> InFile::Open(const std::string& path) {
  return OpenAt(AT_FDCWD, path);
}

std::unique_ptr<InFile> InFile::OpenAt(int dirFd, const std::string& name, int* error) {
  const auto failed = [error](int reason) {
    if (error)
      *error = reason;
    return nullptr;
  };
  if (dirFd != AT_FDCWD && !name.empty() && name.front() == '/')
    return failed(EINVAL);
  // O_NONBLOCK keeps a FIFO named *.mp3 from hanging the run until a writer appears. It stays
  // set: reads of the regular files taken below ignore it.
  const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return failed(errno);
  std::unique_ptr<InFile> file(new InFile(fd));
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return failed(errno);
  if (!S_ISREG(st.st_mode))
    return failed(EINVAL);
  return file;
}

InFile::InFile(int fd) : fd_(fd) {}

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
  auto* out = static_cast<unsigned char*>(buffer);
  while (count > 0) {
    const ssize_t n = ::pread(fd_.Get(), out, count, static_cast<off_t>(position_));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      ThrowIoError(errno);
    }
    if (n == 0)
      throw IoError("Read beyond end of file");
    out += n;
    position_ += n;
    count -= static_cast<std::size_t>(n);
  }
}

void InFile::Close() {
  fd_.Close();
}

}  // namespace corvane::platform
