// A push runs for every frame of every camera: it must not allocate for itself. The allocations of
// this process are counted by replacing the global operator new (a binary of its own, so no other
// test runs with it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "frame_queue.h"
#include "frames.h"

namespace {

// Allocations made on the calling thread while it counts.
thread_local bool counting = false;
thread_local size_t allocations = 0;

void* allocate(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace nimbra;

namespace {

constexpr size_t kPushes = 1000;

// The allocations that `kPushes` calls of push make, the records made beforehand.
template <typename Record, typename Make, typename AfterPush>
size_t allocationsOfPushes(FrameQueue<Record>& q, Make make, AfterPush afterPush) {
  std::vector<std::unique_ptr<Record>> records;
  records.reserve(kPushes);
  for (size_t i = 0; i < kPushes; ++i) records.push_back(make(i));
  allocations = 0;
  counting = true;
  for (auto& r : records) {
    q.push(std::move(r));
    afterPush(q);
  }
  counting = false;
  return allocations;
}

// The queue's own storage grows a block at a time, which is no allocation per frame; one per ten
// pushes is far above that and far below one per push.
constexpr size_t kBound = kPushes / 10;

TEST(FrameQueueAllocations, APushAllocatesNothingForItself) {
  auto picture = [](size_t i) {
    auto p = std::make_unique<PcmFrame>();
    p->timestamp = i;
    return p;
  };
  auto frame = [](size_t i) {
    auto f = std::make_unique<VideoFrame>();
    f->seq = static_cast<int32_t>(i);
    f->frameType = i % 25 == 0 ? 0 : 1;
    return f;
  };
  {
    SCOPED_TRACE("a consumer that keeps up");
    FrameQueue<PcmFrame> q(kQueueBound);
    EXPECT_LT(allocationsOfPushes(q, picture, [](auto& queue) { queue.take(); }), kBound);
  }
  {
    SCOPED_TRACE("a stalled consumer: every push drops the oldest");
    FrameQueue<PcmFrame> q(kQueueBound);
    EXPECT_LT(allocationsOfPushes(q, picture, [](auto&) {}), kBound);
  }
  {
    SCOPED_TRACE("encoded video, taken as it comes");
    FrameQueue<VideoFrame> q(kQueueBound);
    EXPECT_LT(allocationsOfPushes(q, frame, [](auto& queue) { queue.take(); }), kBound);
  }
  {
    SCOPED_TRACE("encoded video, a stalled decoder: frames refused, a group dropped per key frame");
    FrameQueue<VideoFrame> q(kQueueBound);
    EXPECT_LT(allocationsOfPushes(q, frame, [](auto&) {}), kBound);
  }
  {
    SCOPED_TRACE("a record queue");
    FrameQueue<VideoFrame> q(0);
    EXPECT_LT(allocationsOfPushes(q, frame, [](auto&) {}), kBound);
  }
}

}  // namespace
