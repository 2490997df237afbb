/*
 * Runs posted closures one at a time on a single owned thread, in the order they were queued.
 * Callers push under the mutex and wake the loop, which pops under the mutex but runs the task
 * with it released, so a task may itself post. Stop closes the queue to new tasks, and the loop
 * ends only once the queue is empty.
 */
#include "task_runner.h"

#include <future>

namespace nimbra::host {

TaskRunner::TaskRunner() {
  std::promise<std::thread::id> started;
  auto id = started.get_future();
  thread_ = std::thread([this, &started] {
    started.set_value(std::this_thread::get_id());
    Run();
  });
  thread_id_ = id.get();
}

TaskRunner::~TaskRunner() { Stop(); }

bool TaskRunner::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

bool TaskRunner::PostAndWait(std::function<void()> task) {
  // Queueing here would deadlock: the thread would wait for a task that only it can run.
  if (RunsTasksOnCurrentThread()) {
    task();
    return true;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  if (!Post([&task, &done] {
        task();
        done.set_value();
      }))
    return false;
  finished.wait();
  return true;
}

void TaskRunner::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !thread_.joinable()) return;
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable() && !RunsTasksOnCurrentThread()) thread_.join();
}

void TaskRunner::Run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;  // stopping and drained
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace nimbra::host
