/*
 * Steers up to two threads through one atomic state, which their loops poll and sleep on. A run
 * begins paused in start(), moves between running and paused, and ends with stop(), after which
 * join() collects the threads. State changes go through changed(), so sleepers in
 * waitUntilRunning() and waitFor() look again.
 */
#include "worker.h"

#include <cstdio>

namespace nimbra {

Worker::~Worker() {
  stop();
  join();
}

void Worker::join() {
  std::lock_guard<std::mutex> lock(threadsLock_);
  if (first_.joinable()) first_.join();
  if (second_.joinable()) second_.join();
}

bool Worker::threadsAlive() {
  std::lock_guard<std::mutex> lock(threadsLock_);
  // A thread that has returned still counts here until join() or start() has joined it.
  return first_.joinable() || second_.joinable();
}

bool Worker::start(std::function<void()> first, std::function<void()> second) {
  std::lock_guard<std::mutex> lock(threadsLock_);
  if (closed_ || state_.load() != kWorkerStopped) return false;
  // Threads of the previous run have seen the stop; two runs of one worker never overlap.
  if (first_.joinable()) first_.join();
  if (second_.joinable()) second_.join();
  // Set before the threads exist: one that still saw stopped would leave its loop at once.
  state_.store(kWorkerPaused);
  std::printf("CreateThread_%s\n", name_.c_str());
  if (first) first_ = std::thread(std::move(first));
  if (second) second_ = std::thread(std::move(second));
  return true;
}

void Worker::changed() {
  // Taking the lock orders the change before a waiter's next look at the state.
  { std::lock_guard<std::mutex> lock(waitLock_); }
  wakeUp_.notify_all();
}

void Worker::wake() { changed(); }

void Worker::setState(int32_t s) {
  state_.store(s);
  changed();
}

void Worker::resume() {
  int32_t expected = kWorkerPaused;
  // Only paused turns into running, so a resume that races with stop() cannot revive a stopped
  // worker.
  if (state_.compare_exchange_strong(expected, kWorkerRunning)) {
    std::printf("ResumeThread_%s\n", name_.c_str());
    changed();
  }
}

void Worker::markRunning() {
  int32_t expected = kWorkerPaused;
  if (state_.compare_exchange_strong(expected, kWorkerRunning)) changed();
}

void Worker::suspend() {
  int32_t expected = kWorkerRunning;
  if (state_.compare_exchange_strong(expected, kWorkerPaused)) {
    std::printf("SuspendThread_%s\n", name_.c_str());
    changed();
  }
}

void Worker::stop() {
  if (state_.exchange(kWorkerStopped) != kWorkerStopped) std::printf("CloseHandle_%s\n", name_.c_str());
  changed();
}

void Worker::close() {
  {
    std::lock_guard<std::mutex> lock(threadsLock_);
    closed_ = true;
  }
  // A start() that took the lock first is stopped here; a later one finds closed_ set.
  stop();
}

bool Worker::waitUntilRunning() {
  std::unique_lock<std::mutex> lock(waitLock_);
  wakeUp_.wait(lock, [this] { return state_.load() != kWorkerPaused; });
  return state_.load() == kWorkerRunning;
}

bool Worker::waitFor(const std::function<bool()>& ready, Clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(waitLock_);
  // A paused worker ends the wait too, so callers must check the state again before waiting anew.
  auto done = [&] { return state_.load() != kWorkerRunning || ready(); };
  if (deadline == Clock::time_point::max()) {
    wakeUp_.wait(lock, done);
  } else {
    wakeUp_.wait_until(lock, deadline, done);
  }
  return state_.load() == kWorkerRunning && ready();
}

}  // namespace nimbra
