#include "platform/Rename.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <optional>
#include <tuple>

#include "platform/Descriptor.h"
#include "platform/TemporaryName.h"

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

// A failed call's reason, taken at once so that no later call can change it.
int Failure() {
  return errno != 0 ? errno : EIO;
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
// 0 or the reason.
int MoveOverPlaceholder(int dirFd, const std::string& from, const std::string& to,
                        const RenameCalls& calls) {
  struct stat source {};
  if (!Lookup(dirFd, from, source))
    return Failure();
  struct stat placeholder {};
  {
    const Descriptor reserved(calls.CreateExclusive(dirFd, to.c_str()));
    if (reserved.Get() < 0)
      return Failure();
    if (::fstat(reserved.Get(), &placeholder) != 0)
      return Failure();  // an empty file stays behind; it replaces nothing
  }
  if (!IsPlaceholder(dirFd, to, placeholder))
    return EEXIST;
  if (calls.Rename(dirFd, from.c_str(), to.c_str()) == 0)
    return 0;
  const int error = Failure();
  if (IsPlaceholder(dirFd, to, placeholder))
    calls.Unlink(dirFd, to.c_str());
  return error;
}

// One rename that never replaces: renameat2 where the file system has it, else link and
// unlink, else a rename over a reserved placeholder; what `device` has refused before is not
// asked again. 0 or the reason.
int MoveNoReplace(int dirFd, const std::string& from, const std::string& to,
                  const RenameCalls& calls, DeviceRenames* device) {
  int error = 0;
  if (!device || !device->LacksNoReplace()) {
    if (calls.RenameNoReplace(dirFd, from.c_str(), to.c_str()) == 0)
      return 0;
    error = Failure();
    if (!NoReplaceUnsupported(error))
      return error;
    if (device)
      device->LearnNoNoReplace();
  }
  if (!device || !device->LacksLink()) {
    if (calls.Link(dirFd, from.c_str(), to.c_str()) == 0) {
      if (calls.Unlink(dirFd, from.c_str()) == 0)
        return 0;
      error = Failure();
      calls.Unlink(dirFd, to.c_str());  // the file keeps its old name only
      return error;
    }
    error = Failure();
    if (!LinkUnsupported(error))
      return error;
    if (device)
      device->LearnNoLink();
  }
  return MoveOverPlaceholder(dirFd, from, to, calls);
}

// FUSE drivers (FAT and exFAT among them) number each name they are asked for apart, so
// two names of one file on a case-insensitive one show different inode numbers.
bool NumbersEachName(int dirFd) {
  constexpr decltype(statfs::f_type) kFuseMagic = 0x65735546;
  struct statfs fs {};
  return ::fstatfs(dirFd, &fs) == 0 && fs.f_type == kFuseMagic;
}

// How many numbered names a file left over is offered before it stays hidden.
constexpr unsigned kNumberedNames = 1000;

// Another name of the same file, or one that may be: move it aside first, so that on a
// case-insensitive file system the target name is free; a target that stays taken (a
// second link, another file) keeps it so, and the file moves back. The temporary name
// holds the file's own name, so a move cut short is put back by the next run.
RenameResult MoveViaTemporary(int dirFd, const std::string& from, const std::string& to,
                              const RenameCalls& calls, DeviceRenames* device) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = MakeTemporaryName(from, TemporaryKind::Moving);
    if (const int error = MoveNoReplace(dirFd, from, temp, calls, device)) {
      if (error == EEXIST)
        continue;
      return {error, {}};
    }
    const int error = MoveNoReplace(dirFd, temp, to, calls, device);
    if (error == 0)
      return {};
    if (MoveNoReplace(dirFd, temp, from, calls, device) == 0)
      return {error, {}};
    // Another program took the name meanwhile (where case is ignored, the new name and the
    // old one are one): the file is not left hidden, but under a free name made from its own.
    for (unsigned n = 1; n <= kNumberedNames; ++n) {
      std::string visible = NumberedName(from, n);
      const int moved = MoveNoReplace(dirFd, temp, visible, calls, device);
      if (moved == 0)
        return {error, {}, std::move(visible)};
      if (moved != EEXIST)
        break;
    }
    return {error, temp};
  }
  return {EEXIST, {}};
}

}  // namespace

DeviceRenames& RenameMemory::Of(dev_t device) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [dev, learnt] : devices_) {
    if (dev == device)
      return learnt;
  }
  return devices_
      .emplace_back(std::piecewise_construct, std::forward_as_tuple(device),
                    std::forward_as_tuple())
      .second;
}

const RenameCalls& SystemRenameCalls() {
  static const RenameCalls calls{SysRenameNoReplace, SysLink, SysUnlink, SysRename,
                                 SysCreateExclusive};
  return calls;
}

RenameResult RenameInFolderAt(int dirFd, const std::string& from, const std::string& to) {
  return RenameInFolderAt(dirFd, from, to, SystemRenameCalls());
}

RenameResult RenameInFolderAt(int dirFd, const std::string& from, const std::string& to,
                              const RenameCalls& calls) {
  return RenameInFolderAt(dirFd, from, to, calls, nullptr);
}

RenameResult RenameInFolderAt(int dirFd, const std::string& from, const std::string& to,
                              DeviceRenames& device) {
  return RenameInFolderAt(dirFd, from, to, SystemRenameCalls(), &device);
}

RenameResult RenameInFolderAt(int dirFd, const std::string& from, const std::string& to,
                              const RenameCalls& calls, DeviceRenames* device) {
  if (!ValidNames(from, to))
    return {EINVAL, {}};
  struct stat source {};
  if (from == to)
    return {Lookup(dirFd, from, source) ? 0 : Failure(), {}};
  // Most renames find the target free and cost one call; the lookups only explain a taken one.
  const int error = MoveNoReplace(dirFd, from, to, calls, device);
  if (error != EEXIST)
    return {error, {}};
  struct stat target {};
  if (!Lookup(dirFd, from, source) || !Lookup(dirFd, to, target))
    return {Failure(), {}};
  if (target.st_dev == source.st_dev && (target.st_ino == source.st_ino || NumbersEachName(dirFd)))
    return MoveViaTemporary(dirFd, from, to, calls, device);
  return {EEXIST, {}};
}

std::string NumberedName(const std::string& name, unsigned n) {
  const std::size_t dot = name.rfind('.');
  const std::size_t stem = dot == std::string::npos || dot == 0 ? name.size() : dot;
  return name.substr(0, stem) + " (" + std::to_string(n) + ")" + name.substr(stem);
}

std::string PutBackLeftover(int dirFd, const std::string& name) {
  const std::optional<TemporaryName> temp = ParseTemporaryName(name);
  // The name it goes back to was the file's own; only a name that would leave the folder is
  // refused.
  if (!temp || temp->Kind != TemporaryKind::Moving || temp->Name.find('/') != std::string::npos ||
      temp->Name == "." || temp->Name == ".." || !IsLeftover(*temp))
    return name;
  return MoveNoReplace(dirFd, name, temp->Name, SystemRenameCalls(), nullptr) == 0 ? temp->Name
                                                                                   : name;
}

}  // namespace corvane::platform
