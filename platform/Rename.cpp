#include "platform/Rename.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "platform/Descriptor.h"

namespace corvane::platform {
namespace {

int SysRenameNoReplace(int dirFd, const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  return ::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE);
#else
  // glibc before 2.28 has no wrapper.
  return static_cast<int>(::syscall(SYS_renameat2, dirFd, from, dirFd, to, 1u));
#endif
}
int SysLink(int dirFd, const char* from, const char* to) {
  return ::linkat(dirFd, from, dirFd, to, 0);
}
int SysUnlink(int dirFd, const char* name) {
  return ::unlinkat(dirFd, name, 0);
}
int SysRename(int dirFd, const char* from, const char* to) {
  return ::renameat(dirFd, from, dirFd, to);
}

}  // namespace

bool IsAllowedName(const std::string& name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32 || c == '/')
      return false;
  }
  return true;
}

namespace {

bool ValidNames(const std::string& from, const std::string& to) {
  return IsAllowedName(to) && !from.empty() && from.find('/') == std::string::npos &&
         from.find('\0') == std::string::npos;
}

bool Lookup(int dirFd, const std::string& name, struct stat& st) {
  return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool NoReplaceUnsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

bool LinkUnsupported(int error) {
  return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == EXDEV;
}

// One rename that never replaces: renameat2 where the file system has it, else link and
// unlink; where it has neither, a rename after the target was seen missing.
bool MoveNoReplace(int dirFd, const std::string& from, const std::string& to,
                   const RenameCalls& calls) {
  if (calls.RenameNoReplace(dirFd, from.c_str(), to.c_str()) == 0)
    return true;
  if (!NoReplaceUnsupported(errno))
    return false;
  if (calls.Link(dirFd, from.c_str(), to.c_str()) == 0) {
    if (calls.Unlink(dirFd, from.c_str()) == 0)
      return true;
    calls.Unlink(dirFd, to.c_str());  // the file keeps its old name only
    return false;
  }
  if (!LinkUnsupported(errno))
    return false;
  struct stat st {};
  if (Lookup(dirFd, to, st)) {
    errno = EEXIST;
    return false;
  }
  if (errno != ENOENT)
    return false;
  return calls.Rename(dirFd, from.c_str(), to.c_str()) == 0;
}

std::string TemporaryName() {
  static std::atomic<unsigned> counter{0};
  return ".corvane-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

// Another name of the same file: move it aside first, so that on a case-insensitive file
// system the target name is free; a second, different link keeps the target taken.
// A given temporary name (one a journal recorded) is tried once.
bool MoveViaTemporary(int dirFd, const std::string& from, const std::string& to,
                      const std::string& given, const RenameCalls& calls) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = given.empty() ? TemporaryName() : given;
    if (!MoveNoReplace(dirFd, from, temp, calls)) {
      if (errno == EEXIST && given.empty())
        continue;
      return false;
    }
    if (MoveNoReplace(dirFd, temp, to, calls))
      return true;
    MoveNoReplace(dirFd, temp, from, calls);
    return false;
  }
  return false;
}

}  // namespace

const RenameCalls& SystemRenameCalls() {
  static const RenameCalls calls{SysRenameNoReplace, SysLink, SysUnlink, SysRename};
  return calls;
}

bool RenameInFolder(const std::string& folder, const std::string& from, const std::string& to) {
  return RenameInFolder(folder, from, to, SystemRenameCalls());
}

bool RenameInFolder(const std::string& folder, const std::string& from, const std::string& to,
                    const RenameCalls& calls) {
  if (!ValidNames(from, to))
    return false;
  const Descriptor dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0)
    return false;
  return RenameInFolderAt(dir.Get(), from, to, calls);
}

bool RenameInFolderAt(int dirFd, const std::string& from, const std::string& to) {
  return RenameInFolderAt(dirFd, from, to, SystemRenameCalls());
}

bool RenameInFolderAt(int dirFd, const std::string& from, const std::string& to,
                      const RenameCalls& calls) {
  return RenameInFolderAt(dirFd, from, to, std::string(), calls);
}

bool RenameInFolderAt(int dirFd, const std::string& from, const std::string& to,
                      const std::string& temporary, const RenameCalls& calls) {
  if (!ValidNames(from, to))
    return false;
  struct stat source {};
  if (from == to)
    return Lookup(dirFd, from, source);
  // Most renames find the target free and cost one call; the lookups only explain a taken one.
  if (MoveNoReplace(dirFd, from, to, calls))
    return true;
  if (errno != EEXIST)
    return false;
  struct stat target {};
  if (!Lookup(dirFd, from, source) || !Lookup(dirFd, to, target))
    return false;
  if (target.st_dev == source.st_dev && target.st_ino == source.st_ino)
    return MoveViaTemporary(dirFd, from, to, temporary, calls);
  return false;
}

}  // namespace corvane::platform
