/*
 * Makes a small image file, formats it and mounts it through a user-space driver, all in the
 * constructor by way of shell commands. The first step that cannot be done writes failure_ and
 * returns, so a test has to look at Failure() before it uses Folder(). The destructor undoes what
 * was reached, going by mounted_ and loop_.
 */
#include "tests/support/FuseMount.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The first line a command prints, without its line end.
std::string Output(const std::string& command) {
  std::unique_ptr<FILE, decltype(&::pclose)> pipe(::popen(command.c_str(), "r"), &::pclose);
  std::array<char, 256> line{};
  if (!pipe || !std::fgets(line.data(), line.size(), pipe.get()))
    return "";
  std::string out = line.data();
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
    out.pop_back();
  return out;
}

bool HasTool(const std::string& tool) {
  return Run("command -v " + tool);
}

}  // namespace

std::string FuseKindTestName(const testing::TestParamInfo<FuseKind>& info) {
  const char* names[] = {"exFAT", "FAT", "NTFS"};
  return names[static_cast<int>(info.param)];
}

FuseMount::FuseMount(FuseKind kind) : mountPoint_((dir_.Path() / "mnt").string()) {
  const std::string image = (dir_.Path() / "fs.img").string();
  // Indexed by the value of FuseKind, so the rows follow the enum's order: Ntfs is 2 and picks
  // mkntfs with ntfs-3g.
  const char* tools[3][2] = {
      {"mkfs.exfat", "mount.exfat-fuse"}, {"mkfs.vfat", "fusefat"}, {"mkntfs", "ntfs-3g"}};
  const auto& [mkfs, driver] = tools[static_cast<int>(kind)];
  if (::geteuid() != 0) {
    failure_ = "loop mounts need root";
    return;
  }
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    failure_ = "no /dev/fuse";
    return;
  }
  if (!HasTool(mkfs) || !HasTool(driver)) {
    failure_ = std::string(mkfs) + " or " + driver + " is not installed";
    return;
  }
  fs::create_directory(mountPoint_);
  const std::string make =
      kind == FuseKind::Ntfs ? std::string(mkfs) + " -F -Q " : mkfs + std::string(" ");
  if (!Run("truncate -s 32M " + image) || !Run(make + image)) {
    failure_ = std::string(mkfs) + " failed";
    return;
  }
  std::string source = image;
  if (kind == FuseKind::ExFat) {
    // The exFAT driver asks for a block device.
    loop_ = Output("losetup -f --show " + image + " 2>/dev/null");
    if (loop_.empty()) {
      failure_ = "no loop device";
      return;
    }
    // loop_ keeps the device even if the mount below fails, so that the destructor still detaches
    // it.
    source = loop_;
  }
  const std::string options = kind == FuseKind::Fat ? " -o rw+ " : " ";
  if (!Run(std::string(driver) + options + source + " " + mountPoint_)) {
    failure_ = std::string(driver) + " failed";
    return;
  }
  mounted_ = true;
}

FuseMount::~FuseMount() {
  // Unmounting comes before the loop device is detached and before dir_ removes the folder that
  // holds the mount point. If fusermount fails, a lazy umount is tried.
  if (mounted_ && !Run("fusermount -u " + mountPoint_))
    Run("umount -l " + mountPoint_);
  if (!loop_.empty())
    Run("losetup -d " + loop_);
}

}  // namespace corvane::test
