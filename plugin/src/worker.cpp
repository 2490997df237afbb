#include "worker.h"

#include <cstdio>

namespace nimbra {

Worker::~Worker() {
  state_.store(kWorkerStopped);
  join();
}

void Worker::join() {
  if (first_.joinable()) first_.join();
  if (second_.joinable()) second_.join();
}

bool Worker::start(std::function<void()> first, std::function<void()> second) {
  if (state_.load() != kWorkerStopped) return false;
  // Threads of the previous run have seen the stop (or end within one sleep); two runs of one
  // worker never overlap.
  join();
  state_.store(kWorkerPaused);
  std::printf("CreateThread_%s\n", name_.c_str());
  if (first) first_ = std::thread(std::move(first));
  if (second) second_ = std::thread(std::move(second));
  return true;
}

void Worker::resume() {
  int32_t expected = kWorkerPaused;
  if (state_.compare_exchange_strong(expected, kWorkerRunning))
    std::printf("ResumeThread_%s\n", name_.c_str());
}

void Worker::markRunning() {
  int32_t expected = kWorkerPaused;
  state_.compare_exchange_strong(expected, kWorkerRunning);
}

void Worker::suspend() {
  int32_t expected = kWorkerRunning;
  if (state_.compare_exchange_strong(expected, kWorkerPaused))
    std::printf("SuspendThread_%s\n", name_.c_str());
}

void Worker::stop() {
  if (state_.exchange(kWorkerStopped) != kWorkerStopped)
    std::printf("CloseHandle_%s\n", name_.c_str());
}

}  // namespace nimbra
