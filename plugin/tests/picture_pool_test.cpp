#include <gtest/gtest.h>

#include <vector>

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
  pool->close();
  EXPECT_EQ(pool->idle(), 0u);
  EXPECT_EQ(PicturePool::mappedBuffers(), before + 1);
  a.reset();
  EXPECT_EQ(pool->idle(), 0u);
  EXPECT_EQ(PicturePool::mappedBuffers(), before);
}
