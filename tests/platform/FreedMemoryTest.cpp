#include "platform/FreedMemory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace corvane::platform {
namespace {

std::size_t ResidentBytes() {
  std::size_t size = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> size >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;  // the sanitizer's, which keeps freed memory its own way
#else
constexpr bool kOwnAllocator = false;
#endif

// Many small blocks freed below one still held stay in the process until given back.
TEST(FreedMemory, GoesBackToTheSystem) {
  if (kOwnAllocator)
    GTEST_SKIP() << "malloc is the sanitizer's";
  constexpr std::size_t kBlocks = 16384, kBlock = 4000;  // 64 MB in blocks malloc keeps
  std::vector<std::unique_ptr<char[]>> blocks;
  blocks.reserve(kBlocks);
  for (std::size_t i = 0; i < kBlocks; ++i) {
    blocks.emplace_back(new char[kBlock]);
    std::memset(blocks.back().get(), 1, kBlock);
  }
  const auto held = std::make_unique<char[]>(kBlock);  // above them, so free cannot trim
  blocks.clear();
  const std::size_t before = ResidentBytes();
  ReturnFreedMemory();
  const std::size_t after = ResidentBytes();
  EXPECT_LT(after + kBlocks * kBlock / 2, before) << before << " -> " << after;
}

}  // namespace
}  // namespace corvane::platform
