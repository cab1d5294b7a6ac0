#include "platform/Rename.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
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
int SysCreateExclusive(int dirFd, const char* name) {
  return ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool ValidName(const std::string& name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 32 || c == '/')
      return false;
  }
  return true;
}

bool ValidNames(const std::string& from, const std::string& to) {
  return ValidName(to) && !from.empty() && from.find('/') == std::string::npos &&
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

// Whether `name` still is the empty placeholder the rename reserved: once another program
// has written to it or put its own file there, it is theirs.
bool IsPlaceholder(int dirFd, const std::string& name, const struct stat& placeholder) {
  struct stat st {};
  return Lookup(dirFd, name, st) && st.st_dev == placeholder.st_dev &&
         st.st_ino == placeholder.st_ino && S_ISREG(st.st_mode) && st.st_size == 0;
}

// Where a file system has neither no-replace renames nor hard links, a plain rename would
// replace whatever another program made under the target name meanwhile. The target is
// reserved first by an exclusive create, so the rename only ever replaces that empty
// placeholder, and a name the file system refuses fails before the file is touched.
bool MoveOverPlaceholder(int dirFd, const std::string& from, const std::string& to,
                         const RenameCalls& calls) {
  struct stat source {};
  if (!Lookup(dirFd, from, source))
    return false;
  struct stat placeholder {};
  bool known = false;
  {
    const Descriptor reserved(calls.CreateExclusive(dirFd, to.c_str()));
    if (reserved.Get() < 0)
      return false;
    known = ::fstat(reserved.Get(), &placeholder) == 0;
  }
  if (!known || !IsPlaceholder(dirFd, to, placeholder)) {
    errno = EEXIST;
    return false;
  }
  if (calls.Rename(dirFd, from.c_str(), to.c_str()) == 0)
    return true;
  const int error = errno;
  if (IsPlaceholder(dirFd, to, placeholder))
    calls.Unlink(dirFd, to.c_str());
  errno = error;
  return false;
}

// One rename that never replaces: renameat2 where the file system has it, else link and
// unlink, else a rename over a reserved placeholder.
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
  return MoveOverPlaceholder(dirFd, from, to, calls);
}

// FUSE drivers (FAT and exFAT among them) number each name they are asked for apart, so
// two names of one file on a case-insensitive one show different inode numbers.
bool NumbersEachName(int dirFd) {
  constexpr decltype(statfs::f_type) kFuseMagic = 0x65735546;
  struct statfs fs {};
  return ::fstatfs(dirFd, &fs) == 0 && fs.f_type == kFuseMagic;
}

std::string TemporaryName() {
  static std::atomic<unsigned> counter{0};
  return ".corvane-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

// Another name of the same file, or one that may be: move it aside first, so that on a
// case-insensitive file system the target name is free; a target that stays taken (a
// second link, another file) keeps it so, and the file moves back.
bool MoveViaTemporary(int dirFd, const std::string& from, const std::string& to,
                      const RenameCalls& calls) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = TemporaryName();
    if (!MoveNoReplace(dirFd, from, temp, calls)) {
      if (errno == EEXIST)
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
  static const RenameCalls calls{SysRenameNoReplace, SysLink, SysUnlink, SysRename,
                                 SysCreateExclusive};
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
  if (target.st_dev == source.st_dev && (target.st_ino == source.st_ino || NumbersEachName(dirFd)))
    return MoveViaTemporary(dirFd, from, to, calls);
  errno = EEXIST;
  return false;
}

}  // namespace corvane::platform
