/*
 * Hands out anonymous memory mappings as owning pointers and gets them back through their deleter.
 * take() reuses the most recently returned idle buffer or maps a new one, and the deleter it
 * attaches holds a reference to the pool, so giveBack() finds the pool alive. The mutex guards the
 * idle list and the closed flag; mapping and unmapping run outside it.
 */
#include "picture_pool.h"

#include <sys/mman.h>

namespace nimbra {

std::atomic<size_t> PicturePool::mapped_{0};

void PictureBufferDelete::operator()(uint8_t* buffer) const {
  if (!buffer) return;
  if (pool) {
    // If this was the last reference, the pool must outlive giveBack() and its mutex, so it is
    // destroyed only when owner leaves scope.
    const std::shared_ptr<PicturePool> owner = std::move(pool);
    owner->giveBack(buffer);
  } else {
    delete[] buffer;
  }
}

std::shared_ptr<PicturePool> PicturePool::create(size_t bufferSize, size_t keep) {
  return std::shared_ptr<PicturePool>(new PicturePool(bufferSize, keep));
}

PicturePool::~PicturePool() {
  // Buffers in use hold the pool, so only idle ones are left here.
  for (uint8_t* buffer : idle_) unmap(buffer, size_);
}

uint8_t* PicturePool::map(size_t size) {
  // Fresh anonymous pages read as zero, but a reused idle buffer still holds its previous
  // contents.
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  mapped_.fetch_add(1);
  return static_cast<uint8_t*>(p);
}

void PicturePool::unmap(uint8_t* buffer, size_t size) {
  munmap(buffer, size);
  mapped_.fetch_sub(1);
}

PictureBuffer PicturePool::take() {
  uint8_t* buffer = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!idle_.empty()) {
      buffer = idle_.back();
      idle_.pop_back();
    }
  }
  if (!buffer) buffer = map(size_);
  if (!buffer) return PictureBuffer(nullptr, PictureBufferDelete{});
  return PictureBuffer(buffer, PictureBufferDelete{shared_from_this()});
}

size_t PicturePool::idle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return idle_.size();
}

void PicturePool::close() {
  std::vector<uint8_t*> idle;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    idle.swap(idle_);
  }
  for (uint8_t* buffer : idle) unmap(buffer, size_);
}

void PicturePool::giveBack(uint8_t* buffer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // With keep_ at 0 the test 0 < 0 fails, so each returned buffer is unmapped.
    if (!closed_ && idle_.size() < keep_) {
      idle_.push_back(buffer);
      return;
    }
  }
  unmap(buffer, size_);
}

}  // namespace nimbra
