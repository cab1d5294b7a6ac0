/*
 * Replaces a file's contents so that its name refers to either the old bytes or the complete new
 * ones. ReplaceFile resolves a link, checks that the target may be written, and fills a new file
 * in the same folder; only after that file is synced and closed does a rename put it in place.
 * KeptReadOnly is returned while no new file exists yet, Failed once one was made, and in both
 * cases the target is untouched. Write, sync, rename and owner change go through ReplaceCalls, so
 * a caller can substitute them.
 */
#include "platform/AtomicFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "platform/Descriptor.h"
#include "platform/Directory.h"
#include "platform/TemporaryName.h"

namespace corvane::platform {
namespace {

using Outcome = ReplaceResult::Outcome;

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
  // The slash stays on the result: "a/b" gives "a/", and MakeFolders needs it to create the last
  // folder.
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// 0 or the reason the folder is not there.
int MakeFolders(const std::string& folder) {
  // Starts at 1 to skip a leading slash: "/a/b/" makes "/a", then "/a/b". EEXIST is also reported
  // for a plain file, hence the final folder check.
  for (std::size_t pos = 1; pos < folder.size(); ++pos) {
    if (folder[pos] != '/')
      continue;
    const std::string part = folder.substr(0, pos);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return errno;
  }
  return IsFolder(folder) ? 0 : ENOTDIR;
}

// The file a symbolic link names, so that the link survives the rename.
std::string FollowLink(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
    return path;
  std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  // A link that cannot be resolved is used as it stands.
  return real ? std::string(real.get()) : path;
}

// Removes what saves of `target` that were killed midway left beside it.
void RemoveLeftovers(const std::string& folder, const std::string& base) {
  const std::unique_ptr<Directory> dir = Directory::Open(folder.empty() ? "." : folder);
  DirEntry entry;
  while (dir && dir->Next(entry)) {
    // Matching the base name keeps the temporary files of other targets, and IsLeftover has to
    // agree before anything is removed.
    const auto temp = ParseTemporaryName(entry.Name);
    if (temp && temp->Kind == TemporaryKind::Saving && temp->Name == base && IsLeftover(*temp))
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
    tempPath = folder + MakeTemporaryName(base, TemporaryKind::Saving);
    // O_EXCL makes the open fail on a name already present, so an existing file is never
    // overwritten. Only that failure is worth another name; others return at once with errno set
    // for the caller.
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  return -1;
}

// 0 or the reason.
int WriteAll(int fd, std::string_view bytes, const ReplaceCalls& calls) {
  while (!bytes.empty()) {
    // A write may take only part: of 10 bytes it may accept 4, and the next round offers the other
    // 6. A result of 0 becomes EIO, since retrying it could loop forever.
    const ssize_t n = calls.Write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return n < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Gives the new file the old one's permissions: 0 or the reason.
int CopyMode(int fd, const struct stat& old) {
  return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

// Root gives the new file the old one's owner: 0 or the reason it stays root's.
int CopyOwner(int fd, const struct stat& old, const ReplaceCalls& calls) {
  // Only root can generally give files away, and a file of root's already has the right owner.
  if (::geteuid() != 0 || (old.st_uid == 0 && old.st_gid == 0))
    return 0;
  return calls.Fchown(fd, old.st_uid, old.st_gid) == 0 ? 0 : errno;
}

void SyncFolder(const std::string& folder) {
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() >= 0)
    ::fsync(dir.Get());  // the rename is done; a folder that cannot sync keeps it all the same
}

ssize_t SysWrite(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
int SysFsync(int fd) {
  return ::fsync(fd);
}
int SysRename(const char* from, const char* to) {
  return ::rename(from, to);
}
int SysFchown(int fd, uid_t owner, gid_t group) {
  return ::fchown(fd, owner, group);
}

}  // namespace

const ReplaceCalls& SystemReplaceCalls() {
  static const ReplaceCalls calls{SysWrite, SysFsync, SysRename, SysFchown};
  return calls;
}

ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes,
                          const ReplaceCalls& calls) {
  return ReplaceFile(path, std::vector<std::string_view>{bytes}, calls);
}

ReplaceResult ReplaceFile(const std::string& path, const std::vector<std::string_view>& parts,
                          const ReplaceCalls& calls) {
  const std::string target = FollowLink(path);
  struct stat old;
  // The errno of this stat is read in the branches below, so no other call may come between.
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    // Root passes the access check below whatever the write bits say, so a file without any write
    // bit is refused here first.
    if (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0)
      return {Outcome::KeptReadOnly, S_ISREG(old.st_mode) ? EACCES : EISDIR};
    // The rename needs write permission on the folder alone, so without this check it would
    // replace a file the user may not write.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      return {Outcome::KeptReadOnly, errno};
  } else if (errno != ENOENT) {
    return {Outcome::KeptReadOnly, errno};
  } else if (const int error = MakeFolders(FolderOf(target))) {
    return {Outcome::KeptReadOnly, error};
  }

  std::string tempPath;
  Descriptor file(CreateBeside(target, tempPath));
  if (file.Get() < 0)
    return {Outcome::KeptReadOnly, errno};
  // From here each early return removes the new file.
  TempFileGuard guard(tempPath);

  int ownerError = 0;
  if (exists) {
    if (const int error = CopyMode(file.Get(), old))
      return {Outcome::Failed, error};
    // A failed owner change does not stop the save; it is reported beside Replaced.
    ownerError = CopyOwner(file.Get(), old, calls);
  }
  for (std::string_view bytes : parts) {
    if (const int error = WriteAll(file.Get(), bytes, calls))
      return {Outcome::Failed, error};
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete contents.
  if (calls.Fsync(file.Get()) != 0)
    return {Outcome::Failed, errno};
  // Release gives up the descriptor first, so the destructor does not close it a second time;
  // close can still report a write error.
  if (::close(file.Release()) != 0)
    return {Outcome::Failed, errno};
  if (calls.Rename(tempPath.c_str(), target.c_str()) != 0)
    return {Outcome::Failed, errno};
  // The temporary name is gone after the rename, so the guard must let go of it.
  guard.Keep();
  SyncFolder(FolderOf(target));
  return {Outcome::Replaced, 0, ownerError};
}

}  // namespace corvane::platform
