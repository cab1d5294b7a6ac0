#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <compare>
#include <memory>
#include <string>

namespace corvane::platform {

// A file's or folder's identity on disk: a run enters each real folder once, and renames
// only the file it planned. All zero when unknown.
struct NodeId {
  dev_t Device = 0;
  ino_t Inode = 0;
  auto operator<=>(const NodeId&) const = default;
  bool Known() const { return Device != 0 || Inode != 0; }
};
using FolderId = NodeId;

struct DirEntry {
  std::string Name;  // exact disk bytes
  // True for a folder and for a link to one (the link's target decides).
  bool IsDirectory = false;
};

// The system call a listing goes through; tests substitute it to fail a listing midway.
// Returns the next entry, or null with errno 0 at the end and the reason on a failure.
struct DirectoryCalls {
  struct dirent* (*ReadDir)(DIR* dir);
};

// Enumerates one folder in the order the file system returns its entries, "." and ".."
// included. The folder stays open until the object goes, and its descriptor lets files in it
// be opened and renamed without walking its path again.
class Directory {
 public:
  // Null when the enumeration cannot start (missing, not a folder, no permission, no
  // descriptor left); `error`, when given, then receives the reason.
  // `calls`, when given, is used for the listing and must outlive it.
  static std::unique_ptr<Directory> Open(const std::string& path, int* error = nullptr,
                                         const DirectoryCalls* calls = nullptr);
  // The folder `name` inside the open folder `parentFd`, so that no path grows with the
  // depth of a tree (a path is limited to 4096 bytes, a tree is not).
  static std::unique_ptr<Directory> OpenAt(int parentFd, const std::string& name,
                                           int* error = nullptr,
                                           const DirectoryCalls* calls = nullptr);
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  // The next entry; false at the end, and also when reading failed: Error() tells which.
  bool Next(DirEntry& entry);
  // 0 while the listing goes and at its real end; the reason once reading the folder failed,
  // when entries may be missing.
  int Error() const { return error_; }
  FolderId Id() const { return id_; }
  int Fd() const { return ::dirfd(dir_.get()); }

 private:
  struct Closer {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  Directory(DIR* dir, FolderId id, const DirectoryCalls* calls)
      : dir_(dir), id_(id), calls_(calls) {}
  std::unique_ptr<DIR, Closer> dir_;
  FolderId id_;
  const DirectoryCalls* calls_;
  int error_ = 0;
};

// Whether `path` names a folder, or a link to one.
bool IsFolder(const std::string& path);

}  // namespace corvane::platform
