// A double-ended queue of owned frame records behind its own mutex.
#pragma once

#include <concepts>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "worker.h"

namespace nimbra {

// Records whose later records may depend on them (encoded video: a key frame and the frames that
// refer back to it).
template <typename Record>
concept GroupedRecord = requires(const Record& r) {
  { r.isKey() } -> std::convertible_to<bool>;
};

template <typename Record>
class FrameQueue {
 public:
  // bound 0: unbounded. A bounded queue drops its oldest record to make room; for encoded video
  // it never leaves a frame behind without the key frame it needs (see push). consumer: the
  // worker whose threads take from the queue, woken by every push.
  explicit FrameQueue(size_t bound, Worker* consumer = nullptr) : bound_(bound), consumer_(consumer) {}

  // Encoded video, when the queue is full: the oldest group (the front up to the next key frame
  // in the queue) goes. When no key frame stands behind the front, the queue holds a single group
  // whose frames must all stay decodable: a new key frame replaces them all; any other frame is
  // refused, and so is every frame after it until the next key frame (they refer back to it).
  // Returns false when the record was refused.
  bool push(std::unique_ptr<Record> record) {
    // What a full queue gives up, released outside the lock. Empty, neither allocates: a push
    // runs for every frame of every camera.
    std::unique_ptr<Record> droppedOldest;
    std::vector<std::unique_ptr<Record>> droppedGroup;
    bool taken = true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if constexpr (GroupedRecord<Record>) {
        if (awaitingKey_ && !record->isKey()) {
          taken = false;
        } else {
          awaitingKey_ = false;
          if (bound_ && records_.size() >= bound_) taken = makeRoomForFrame(*record, droppedGroup);
        }
      } else if (bound_ && records_.size() >= bound_) {
        droppedOldest = std::move(records_.front());
        records_.pop_front();
      }
      if (taken) records_.push_back(std::move(record));
    }
    if (taken && consumer_) consumer_->wake();
    return taken;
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
      awaitingKey_ = false;
    }
  }

  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.size();
  }
  bool empty() const { return size() == 0; }

 private:
  // Under the lock, the queue full: false when `incoming` must be refused.
  bool makeRoomForFrame(const Record& incoming, std::vector<std::unique_ptr<Record>>& dropped) {
    size_t nextKey = 1;
    while (nextKey < records_.size() && !records_[nextKey]->isKey()) ++nextKey;
    if (nextKey < records_.size() || incoming.isKey()) {
      // The oldest group, or, before a new key frame, everything.
      const size_t n = incoming.isKey() && nextKey == records_.size() ? records_.size() : nextKey;
      dropped.reserve(n);
      for (size_t i = 0; i < n; ++i) {
        dropped.push_back(std::move(records_.front()));
        records_.pop_front();
      }
      return true;
    }
    awaitingKey_ = true;
    return false;
  }

  const size_t bound_;
  Worker* const consumer_;
  mutable std::mutex mutex_;
  std::deque<std::unique_ptr<Record>> records_;
  bool awaitingKey_ = false;  // a frame was refused: frames up to the next key frame follow it
};

// Bounded queues keep at most this many records.
constexpr size_t kQueueBound = 6;

}  // namespace nimbra
