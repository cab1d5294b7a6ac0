#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ByteSource.h"

namespace corvane::platform {

// A file opened read-only. Open never blocks (a FIFO or device named *.mp3 is refused) and
// takes only regular files; it returns null when the file cannot be opened, which callers
// treat as an expected outcome. The descriptor is closed on every path.
class InFile : public ByteSource {
 public:
  static std::unique_ptr<InFile> Open(const std::string& path);  // path: disk bytes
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
  int fd_;
};

}  // namespace corvane::platform
