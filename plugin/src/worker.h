// A pair of threads steered by one state value: running, paused or stopped.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace nimbra {

enum WorkerState : int32_t { kWorkerRunning = 0, kWorkerPaused = 1, kWorkerStopped = 2 };

class Worker {
 public:
  // name: "Video" or "Audio", for the state-change lines.
  explicit Worker(std::string name) : name_(std::move(name)) {}
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // From stopped only: waits for the threads of the previous run to end, then pauses and starts
  // first and second (in that order). Returns false when the worker was not stopped.
  bool start(std::function<void()> first, std::function<void()> second);
  void resume();
  // Paused to running without the resume line (a thread of the worker that is ready to run).
  void markRunning();
  void suspend();
  // Marks the worker stopped; its threads end on their own at their next look at the state.
  void stop();
  // Waits for the threads of the last run (used at start, and by tests).
  void join();

  int32_t state() const { return state_.load(); }
  void setState(int32_t s) { state_.store(s); }
  // True while a thread of some run has not ended yet.
  bool threadsAlive() const { return first_.joinable() || second_.joinable(); }

 private:
  std::string name_;
  std::atomic<int32_t> state_{kWorkerStopped};
  std::thread first_;
  std::thread second_;
};

}  // namespace nimbra
