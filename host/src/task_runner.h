// One thread that runs posted tasks in order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace nimbra::host {

class TaskRunner {
 public:
  TaskRunner();
  ~TaskRunner();  // runs what is queued, then ends the thread

  // False once Stop has begun; the task is then dropped.
  bool Post(std::function<void()> task);
  bool RunsTasksOnCurrentThread() const { return std::this_thread::get_id() == thread_id_; }
  // Posts and waits; runs the task at once when called on the runner's own thread.
  bool PostAndWait(std::function<void()> task);
  void Stop();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
  std::thread::id thread_id_;
};

}  // namespace nimbra::host
