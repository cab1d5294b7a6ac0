#include "platform/Directory.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Descriptor.h"

namespace corvane::platform {

std::unique_ptr<Directory> Directory::Open(const std::string& path, int* error,
                                           const DirectoryCalls* calls) {
  return OpenAt(AT_FDCWD, path, error, calls);
}

std::unique_ptr<Directory> Directory::OpenAt(int parentFd, const std::string& name, int* error,
                                             const DirectoryCalls* calls) {
  const auto failed = [error] {
    if (error)
      *error = errno;
    return nullptr;
  };
  // Folder links are followed: the run treats a link to a folder as the folder.
  Descriptor fd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0)
    return failed();
  DIR* dir = ::fdopendir(fd.Get());
  if (!dir)
    return failed();
  fd.Release();  // the listing owns it now
  return std::unique_ptr<Directory>(new Directory(dir, FolderId{st.st_dev, st.st_ino}, calls));
}

bool Directory::Next(DirEntry& entry) {
  if (error_ != 0)
    return false;
  errno = 0;
  const struct dirent* d = calls_ ? calls_->ReadDir(dir_.get()) : ::readdir(dir_.get());
  if (!d) {
    error_ = errno;  // 0 at the end
    return false;
  }
  entry.Name = d->d_name;
  if (d->d_type == DT_DIR) {
    entry.IsDirectory = true;
  } else if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
    // Ask the target; a dangling link counts as a file.
    struct stat st {};
    entry.IsDirectory =
        ::fstatat(::dirfd(dir_.get()), d->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
  } else {
    entry.IsDirectory = false;
  }
  return true;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace corvane::platform
