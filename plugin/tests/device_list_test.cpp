// The device list driven from several threads at once, the exit handler's endAll included (run
// under ThreadSanitizer by the tsan label).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "device_list.h"

using namespace nimbra;
namespace fs = std::filesystem;

namespace {

void expectNoThread(DevicePoint& point) {
  EXPECT_FALSE(point.videoWorker.threadsAlive()) << point.deviceId();
  EXPECT_FALSE(point.audioWorker.threadsAlive()) << point.deviceId();
  EXPECT_FALSE(point.recordWorker.threadsAlive()) << point.deviceId();
}

TEST(DeviceListThreads, PlayRecordAndExitCallsFromSeveralThreadsInAnyOrder) {
  char pattern[] = "/tmp/nimbra_device_list_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = std::string(pattern) + "/";
  DeviceList list;
  const std::vector<std::string> ids = {"LIST-A", "LIST-B"};
  std::atomic<int> rounds{0};

  std::vector<std::thread> callers;
  // Whole plays, as the camera tab and the quad slots make them.
  for (int t = 0; t < 3; ++t) {
    callers.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        const std::string& id = ids[static_cast<size_t>(i + t) % ids.size()];
        list.preparePlay(id, nullptr);
        list.startVideo(id, t % 2 == 0);
        list.startAudio(id);
        list.startRecord(id, folder);
        list.snapshot(id, folder);
        list.stopRecord(id);
        list.stopAudio(id);
        list.stopVideo(i % 4 == 0 ? std::string() : id);
        list.destroyPlay(i % 5 == 0 ? std::string() : id);
        ++rounds;
      }
    });
  }
  // Recording switched on and off beside the plays of one camera.
  callers.emplace_back([&] {
    for (int i = 0; i < 40; ++i) {
      list.startRecord(ids[0], folder);
      list.stopRecord(ids[0]);
    }
  });
  // The exit comes while the plays go on.
  std::thread exiting([&] {
    while (rounds < 10) std::this_thread::yield();
    list.endAll();
  });
  exiting.join();
  for (auto& c : callers) c.join();

  // Every camera has ended for good: nothing runs and a later play or recording starts no thread.
  for (DevicePoint* point : list.all()) {
    EXPECT_EQ(point->videoWorkerState(), kWorkerStopped) << point->deviceId();
    EXPECT_EQ(point->audioWorkerState(), kWorkerStopped) << point->deviceId();
    EXPECT_EQ(point->recordWorker.state(), kWorkerStopped) << point->deviceId();
    list.preparePlay(point->deviceId(), nullptr);
    list.startVideo(point->deviceId(), false);
    EXPECT_LT(list.startRecord(point->deviceId(), folder), 0) << point->deviceId();
    expectNoThread(*point);
  }
  std::error_code ignored;
  fs::remove_all(pattern, ignored);
}

// What a host may still send after the exit handler's endAll (the stop of one camera's recording,
// then the play and recording of others, one of them new to the list) is refused: no thread starts
// that the exit would not wait for, and no recording file is begun.
TEST(DeviceListThreads, NoCallAfterTheEndStartsAThread) {
  char pattern[] = "/tmp/nimbra_device_list_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = std::string(pattern) + "/";
  DeviceList list;
  ASSERT_NE(list.getOrCreate("END-B"), nullptr);
  list.preparePlay("END-A", nullptr);
  list.startVideo("END-A", false);
  ASSERT_EQ(list.startRecord("END-A", folder), 0);
  list.endAll();

  EXPECT_EQ(list.stopRecord("END-A"), 0);  // endAll has stopped it
  for (const char* id : {"END-A", "END-B", "END-C"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(list.preparePlay(id, nullptr), 0);
    list.startVideo(id, false);
    list.startAudio(id);
    EXPECT_LT(list.startRecord(id, folder), 0);
    DevicePoint* point = list.find(id);
    ASSERT_NE(point, nullptr);
    EXPECT_FALSE(point->recording);
    expectNoThread(*point);
  }
  EXPECT_TRUE(fs::is_empty(folder));
  std::error_code ignored;
  fs::remove_all(pattern, ignored);
}

}  // namespace
