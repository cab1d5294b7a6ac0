#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ByteSource.h"
#include "platform/Descriptor.h"

namespace corvane::platform {

// A file opened read-only. Open never blocks (a FIFO or device named *.mp3 is refused) and
// takes only regular files; it returns null when the file cannot be opened, which callers
// treat as an expected outcome. The descriptor is closed on every path.
class InFile : public ByteSource {
 public:
  static std::unique_ptr<InFile> Open(const std::string& path);  // path: disk bytes
  // `name` inside the open folder `dirFd`, so the folder's path is not walked again. An
  // absolute name, which would leave the folder, is refused.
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

 private:
  explicit InFile(int fd);
  Descriptor fd_;
  std::int64_t position_ = 0;  // reads go through pread, so a seek costs no system call
};

}  // namespace corvane::platform
