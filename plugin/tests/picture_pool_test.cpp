/*
 * Checks a pool of fixed-size buffers and the call that gives freed heap memory back to the
 * system. The pool tests release buffers through scopes and reset(), then compare the pool's
 * idle() with the process-wide mappedBuffers(), taken relative to its value at the start. The last
 * test measures resident memory around the call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "free_memory.h"
#include "picture_pool.h"

using namespace nimbra;

TEST(PicturePool, ReusesIdleBuffersAndUnmapsThoseBeyondTheKeep) {
  const size_t before = PicturePool::mappedBuffers();
  auto pool = PicturePool::create(1 << 20, 2);
  uint8_t* first = nullptr;
  {
    PictureBuffer a = pool->take();
    ASSERT_TRUE(a);
    a[(1 << 20) - 1] = 7;  // the whole size is usable
    first = a.get();
  }
  EXPECT_EQ(pool->idle(), 1u);
  {
    PictureBuffer again = pool->take();
    EXPECT_EQ(again.get(), first);
    EXPECT_EQ(PicturePool::mappedBuffers(), before + 1);
  }
  {
    std::vector<PictureBuffer> many;
    for (int i = 0; i < 5; ++i) many.push_back(pool->take());
    EXPECT_EQ(PicturePool::mappedBuffers(), before + 5);
  }
  // Of the five taken, one was the idle buffer and four were new; on return two fit the keep of 2
  // and three are unmapped.
  EXPECT_EQ(pool->idle(), 2u);
  EXPECT_EQ(PicturePool::mappedBuffers(), before + 2);
  pool.reset();
  EXPECT_EQ(PicturePool::mappedBuffers(), before);
}

TEST(PicturePool, ABufferOutlivesItsPool) {
  const size_t before = PicturePool::mappedBuffers();
  auto pool = PicturePool::create(4096, 1);
  PictureBuffer kept = pool->take();
  pool.reset();
  kept[4095] = 1;
  EXPECT_EQ(PicturePool::mappedBuffers(), before + 1);
  kept.reset();
  EXPECT_EQ(PicturePool::mappedBuffers(), before);
}

TEST(PicturePool, AClosedPoolKeepsNothing) {
  const size_t before = PicturePool::mappedBuffers();
  auto pool = PicturePool::create(4096, 4);
  PictureBuffer a = pool->take();
  pool->take().reset();
  EXPECT_EQ(pool->idle(), 1u);
  // Closing unmaps the idle buffer but not the one still out; that one is unmapped on release,
  // although the keep of 4 has room.
  pool->close();
  EXPECT_EQ(pool->idle(), 0u);
  EXPECT_EQ(PicturePool::mappedBuffers(), before + 1);
  a.reset();
  EXPECT_EQ(pool->idle(), 0u);
  EXPECT_EQ(PicturePool::mappedBuffers(), before);
}

// Present only when a sanitizer's run-time (and its allocator) is linked in.
extern "C" void __asan_init() __attribute__((weak));
// Weak, so the program links without either run-time, and the symbol's address is then null.
extern "C" void __tsan_init() __attribute__((weak));

namespace {
// Gives 0 when the line is not found; stoul skips the blanks after the label and stops at the
// unit.
size_t residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
  return 0;
}
}  // namespace

// Memory freed between blocks in use stays resident until it is given back.
TEST(FreeMemory, GivesBackFreedMemoryBetweenBlocksInUse) {
  if (&__asan_init || &__tsan_init) GTEST_SKIP() << "a sanitizer's allocator keeps its own memory";
  constexpr size_t kBlock = 64 * 1024;  // below the allocator's mmap threshold
  constexpr size_t kCount = 1024;       // 64 MiB
  // Every other block stays, so the freed ones can neither merge nor reach the top.
  std::vector<char*> blocks;
  for (size_t i = 0; i < kCount; ++i) {
    blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
    std::memset(blocks.back(), 1, kBlock);
  }
  for (size_t i = 0; i < kCount; i += 2) std::free(blocks[i]);
  const size_t before = residentKiB();
  returnFreeMemory();
  const size_t after = residentKiB();
  for (size_t i = 1; i < kCount; i += 2) std::free(blocks[i]);
  // 512 blocks of 64 KiB were freed, 32 MiB in all, and more than half must go. Adding to after
  // avoids an unsigned wrap if memory grew.
  EXPECT_GT(before, after + 16 * 1024) << before << " KiB before, " << after << " KiB after";
}
