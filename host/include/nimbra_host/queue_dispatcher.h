// A UI thread without a toolkit: tasks posted from any thread run on the thread that calls
// RunFor / RunUntil (the harness's main loop, tests).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "nimbra_host/engine.h"

namespace nimbra::host {

class QueueUiDispatcher : public UiDispatcher {
 public:
  void Post(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
  }

  // Runs tasks until done() holds (checked after each task) or the time is up; true if done.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      // The deadline holds even when tasks keep coming.
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        if (!wake_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return done();
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return true;
  }

  // Runs whatever arrives during the given time.
  void RunFor(std::chrono::milliseconds duration) {
    RunUntil([] { return false; }, duration);
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace nimbra::host
