#include "store/AtomicFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/Descriptor.h"
#include "platform/Directory.h"
#include "platform/TemporaryName.h"

namespace corvane::store {

using platform::Descriptor;
using platform::ThrowIoError;
namespace {

// Removes the new file unless it became the target.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
  ~TempFileGuard() {
    if (!path_.empty())
      ::unlink(path_.c_str());
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;
  void Keep() { path_.clear(); }

 private:
  std::string path_;
};

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool MakeFolders(const std::string& folder) {
  for (std::size_t pos = 1; pos < folder.size(); ++pos) {
    if (folder[pos] != '/')
      continue;
    const std::string part = folder.substr(0, pos);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return false;
  }
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file a symbolic link names, so that the link survives the rename.
std::string FollowLink(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
    return path;
  std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  return real ? std::string(real.get()) : path;
}

// Removes what saves of `target` that were killed midway left beside it.
void RemoveLeftovers(const std::string& folder, const std::string& base) {
  const std::unique_ptr<platform::Directory> dir =
      platform::Directory::Open(folder.empty() ? "." : folder);
  platform::DirEntry entry;
  while (dir && dir->Next(entry)) {
    const auto temp = platform::ParseTemporaryName(entry.Name);
    if (temp && temp->Kind == platform::TemporaryKind::Saving && temp->Name == base &&
        platform::IsLeftover(*temp))
      ::unlinkat(dir->Fd(), entry.Name.c_str(), 0);
  }
}

// Opens a new file beside `target` under a name no one else holds; -1 when none can be made.
int CreateBeside(const std::string& target, std::string& tempPath) {
  const auto slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = target.substr(folder.size());
  RemoveLeftovers(folder, base);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = folder + platform::MakeTemporaryName(base, platform::TemporaryKind::Saving);
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  return -1;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      ThrowIoError(n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Gives the new file the old one's permissions (and, for root, its owner).
void CopyMode(int fd, const struct stat& old) {
  if (::fchmod(fd, old.st_mode & 07777) != 0)
    ThrowIoError(errno);
  if (::geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0)) {
    // A file root cannot hand back stays root's; its content is still right.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    }
  }
}

void SyncFolder(const std::string& folder) {
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0)
    ::fsync(dir.Get());  // the rename is done; a folder that cannot sync keeps it all the same
}

}  // namespace

ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes) {
  const std::string target = FollowLink(path);
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    if (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0 ||
        ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      return ReplaceResult::NotCreated;
  } else if (errno != ENOENT || !MakeFolders(FolderOf(target))) {
    return ReplaceResult::NotCreated;
  }

  std::string tempPath;
  Descriptor file(CreateBeside(target, tempPath));
  if (file.Get() < 0)
    return ReplaceResult::NotCreated;
  TempFileGuard guard(tempPath);

  if (exists)
    CopyMode(file.Get(), old);
  WriteAll(file.Get(), bytes);
  if (::fsync(file.Get()) != 0)
    ThrowIoError(errno);
  file.Close();
  if (::rename(tempPath.c_str(), target.c_str()) != 0)
    ThrowIoError(errno);
  guard.Keep();
  SyncFolder(FolderOf(target));
  return ReplaceResult::Replaced;
}

}  // namespace corvane::store
