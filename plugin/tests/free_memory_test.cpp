// Giving free memory back to the system from several threads at once, as the render threads of
// several cameras do when they end together. Each round is a fresh child process, so that nothing
// has touched the allocator's trimming before the threads meet there.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "free_memory.h"

TEST(FreeMemory, ThreadsEndingTogetherInAFreshProcess) {
  int failed = 0;
  for (int round = 0; round < 20; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::atomic<bool> go{false};
      std::vector<std::thread> threads;
      for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
          while (!go.load()) {
          }
          nimbra::returnFreeMemory();
        });
      go = true;
      for (auto& t : threads) t.join();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  EXPECT_EQ(failed, 0) << "rounds that crashed, of 20";
}
