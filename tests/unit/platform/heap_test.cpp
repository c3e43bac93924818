// Free memory that a thread's arena holds after a peak goes back to the system.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/rtl/heap.h"

namespace rtl {
namespace {

// The resident memory of this process in bytes.
long Resident() {
  long size = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

TEST(Heap, FreedMemoryOfAThreadsArenaGoesBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators keep freed memory themselves";
#endif
  constexpr size_t Block = 4096;   // small enough to come from the arena, not a mapping of its own
  constexpr size_t Blocks = 16384; // 64 MiB
  constexpr long Peak = static_cast<long>(Block * Blocks);
  const long before = Resident();

  // A request's work in a thread of its own: 64 MiB in small blocks, all freed but the last one,
  // which stays in use and keeps the arena from shrinking from its end.
  void *kept = nullptr;
  std::thread([&kept] {
    std::vector<void *> blocks;
    for (size_t i = 0; i < Blocks; ++i) {
      blocks.push_back(std::malloc(Block));
      std::memset(blocks.back(), 1, Block);
    }
    kept = blocks.back();
    blocks.pop_back();
    for (void *block : blocks)
      std::free(block);
  }).join();
  const long afterPeak = Resident();
  ASSERT_GT(afterPeak - before, Peak / 2) << "the freed blocks stay resident until released";

  ReleaseFreeMemory();
  EXPECT_LT(Resident() - before, Peak / 4);
  std::free(kept);
}

} // namespace
} // namespace rtl
