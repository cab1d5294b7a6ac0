#pragma once

// Real file systems through FUSE, mounted from a small image in a temporary folder: the
// drivers whose renames neither refuse to replace nor make hard links.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/Id3Fixture.h"

namespace corvane::test {

enum class FuseKind { ExFat, Fat, Ntfs };
// For parameterised tests over every kind.
inline const auto kFuseKinds = testing::Values(FuseKind::ExFat, FuseKind::Fat, FuseKind::Ntfs);
std::string FuseKindTestName(const testing::TestParamInfo<FuseKind>& info);

class FuseMount {
 public:
  explicit FuseMount(FuseKind kind);
  ~FuseMount();
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;

  // Empty when mounted; else why not (not root, no /dev/fuse, a missing tool), for the skip.
  const std::string& Failure() const { return failure_; }
  // The mounted folder with a trailing '/'.
  std::string Folder() const { return mountPoint_ + "/"; }

 private:
  TempDir dir_;
  std::string mountPoint_;
  std::string loop_;  // the loop device exFAT's driver needs
  bool mounted_ = false;
  std::string failure_;
};

}  // namespace corvane::test

// Skips the test, saying why, when the file system cannot be mounted here.
#define SKIP_UNLESS_MOUNTED(mount) \
  if (!(mount).Failure().empty())  \
  GTEST_SKIP() << "cannot mount "  \
               << "a FUSE file system here: " << (mount).Failure()
