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

// Enumerates one folder in the order the file system returns its entries, "." and ".."
// included. The folder stays open until the object goes, and its descriptor lets files in it
// be opened and renamed without walking its path again.
class Directory {
 public:
  // Null when the enumeration cannot start (missing, not a folder, no permission, no
  // descriptor left); `error`, when given, then receives the reason.
  static std::unique_ptr<Directory> Open(const std::string& path, int* error = nullptr);
  // The folder `name` inside the open folder `parentFd`, so that no path grows with the
  // depth of a tree (a path is limited to 4096 bytes, a tree is not).
  static std::unique_ptr<Directory> OpenAt(int parentFd, const std::string& name,
                                           int* error = nullptr);
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  // The next entry; false at the end (a read failure also ends the enumeration).
  bool Next(DirEntry& entry);
  FolderId Id() const { return id_; }
  int Fd() const { return ::dirfd(dir_.get()); }

 private:
  struct Closer {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  Directory(DIR* dir, FolderId id) : dir_(dir), id_(id) {}
  std::unique_ptr<DIR, Closer> dir_;
  FolderId id_;
};

// Whether `path` names a folder, or a link to one.
bool IsFolder(const std::string& path);

}  // namespace corvane::platform
