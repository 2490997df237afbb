// Decoded-picture buffers of one video run. Each buffer is a mapping of its own, taken from the
// OS and never from a malloc arena, and reused for the next picture: per-picture allocations of
// this size from the decode thread's arena were kept resident by the allocator after each run,
// so a process that starts and stops video grew with every run. A buffer handed back while the
// pool already keeps enough is unmapped at once; the last buffer of a run goes when both the
// pool and every picture holding one are gone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace nimbra {

class PicturePool;

// Gives a buffer back to its pool (or frees it with delete[] when it has none), and lets go of
// the pool, so that a reset buffer no longer keeps its pool alive.
struct PictureBufferDelete {
  mutable std::shared_ptr<PicturePool> pool;
  void operator()(uint8_t* buffer) const;
};
using PictureBuffer = std::unique_ptr<uint8_t[], PictureBufferDelete>;

class PicturePool : public std::enable_shared_from_this<PicturePool> {
 public:
  // Buffers of `bufferSize` bytes; at most `keep` idle ones are kept for reuse.
  static std::shared_ptr<PicturePool> create(size_t bufferSize, size_t keep);
  ~PicturePool();
  PicturePool(const PicturePool&) = delete;
  PicturePool& operator=(const PicturePool&) = delete;

  // An idle buffer, or a new mapping; null when the OS has no memory for one.
  PictureBuffer take();
  size_t idle() const;
  // Unmaps the idle buffers and keeps none from now on (the end of a run: pictures still
  // queued or drawn give their buffers straight back to the OS).
  void close();

  // Buffers mapped by every pool of the process, in use or idle.
  static size_t mappedBuffers() { return mapped_.load(); }

 private:
  friend struct PictureBufferDelete;
  PicturePool(size_t bufferSize, size_t keep) : size_(bufferSize), keep_(keep) {}
  void giveBack(uint8_t* buffer);
  static uint8_t* map(size_t size);
  static void unmap(uint8_t* buffer, size_t size);

  const size_t size_;
  const size_t keep_;
  mutable std::mutex mutex_;
  std::vector<uint8_t*> idle_;
  bool closed_ = false;
  static std::atomic<size_t> mapped_;
};

}  // namespace nimbra
