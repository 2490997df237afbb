// A double-ended queue of owned frame records behind its own mutex.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace nimbra {

template <typename Record>
class FrameQueue {
 public:
  // bound 0: unbounded. A bounded queue drops its oldest record to make room.
  explicit FrameQueue(size_t bound) : bound_(bound) {}

  void push(std::unique_ptr<Record> record) {
    std::unique_ptr<Record> dropped;  // released outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    if (bound_ && records_.size() >= bound_) {
      dropped = std::move(records_.front());
      records_.pop_front();
    }
    records_.push_back(std::move(record));
  }

  // The oldest record, or null when empty.
  std::unique_ptr<Record> take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (records_.empty()) return nullptr;
    std::unique_ptr<Record> r = std::move(records_.front());
    records_.pop_front();
    return r;
  }

  void clear() {
    std::deque<std::unique_ptr<Record>> old;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      old.swap(records_);
    }
  }

  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.size();
  }

 private:
  const size_t bound_;
  mutable std::mutex mutex_;
  std::deque<std::unique_ptr<Record>> records_;
};

// Bounded queues keep at most this many records.
constexpr size_t kQueueBound = 6;

}  // namespace nimbra
