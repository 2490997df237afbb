// A pair of threads steered by one state value: running, paused or stopped.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace nimbra {

enum WorkerState : int32_t { kWorkerRunning = 0, kWorkerPaused = 1, kWorkerStopped = 2 };

class Worker {
 public:
  using Clock = std::chrono::steady_clock;

  // name: "Video" or "Audio", for the state-change lines.
  explicit Worker(std::string name) : name_(std::move(name)) {}
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // From stopped only: waits for the threads of the previous run to end, then pauses and starts
  // first and second (in that order). Returns false when the worker was not stopped, or was
  // closed for good.
  bool start(std::function<void()> first, std::function<void()> second);
  void resume();
  // Paused to running without the resume line (a thread of the worker that is ready to run).
  void markRunning();
  void suspend();
  // Marks the worker stopped and wakes its threads, which end at once.
  void stop();
  // Stops the worker and refuses every later start (the process is ending).
  void close();
  // Waits for the threads of the last run (used at start, at the end, and by tests). Any thread
  // may call it, several at once.
  void join();

  int32_t state() const { return state_.load(); }
  void setState(int32_t s);
  // True while a thread of some run has not ended yet.
  bool threadsAlive();

  // The worker's threads: wait while paused; true when running, false when stopped.
  bool waitUntilRunning();
  // Waits until `ready` holds (checked under the worker's lock), the worker leaves the running
  // state, or the deadline passes. True when `ready` held.
  bool waitFor(const std::function<bool()>& ready, Clock::time_point deadline = Clock::time_point::max());
  // Wakes the threads waiting in waitFor to look at their condition again (new work for them).
  void wake();

 private:
  void changed();

  std::string name_;
  std::atomic<int32_t> state_{kWorkerStopped};
  std::mutex waitLock_;
  std::condition_variable wakeUp_;
  std::mutex threadsLock_;  // the two thread handles and closed_
  bool closed_ = false;
  std::thread first_;
  std::thread second_;
};

}  // namespace nimbra
