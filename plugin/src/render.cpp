// The render thread of a camera: decoded pictures to the texture at the camera's pace.
#include <chrono>
#include <cstdio>
#include <thread>

#include "device_point.h"
#include "free_memory.h"

namespace nimbra {

// A little faster than the camera, so the renderer keeps up and the queue absorbs jitter.
int renderPaceMs(int32_t fps) { return 1000 / ((fps == 0 ? 15 : fps) + 3); }

void renderThread(DevicePoint& dp) {
  if (!dp.player.initialized()) dp.player.init();
  std::printf("%s render thread start\n", dp.deviceId().c_str());
  while (dp.videoWorker.state() != kWorkerStopped) {
    if (dp.videoWorker.state() == kWorkerPaused) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      continue;
    }
    // The pace runs from the start of the step: sleeping it after the drawing would make every
    // picture take pace + drawing time, slower than the camera, and the queue would drop frames.
    const auto stepStart = std::chrono::steady_clock::now();
    const int pace = renderPaceMs(dp.fps);
    auto picture = dp.decodedVideoQueue.take();
    if (!picture) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    } else {
      dp.lastVideoTimestamp = picture->timestamp;
      if (!dp.videoPlaying) break;
      if (dp.player.initialized()) dp.player.renderFrame(picture->data(), picture->width, picture->height);
      picture.reset();
    }
    std::this_thread::sleep_until(stepStart + std::chrono::milliseconds(pace));
  }
  std::printf("%s render thread exit\n", dp.deviceId().c_str());
  if (dp.player.initialized()) dp.player.deInit();
  // The GL context and its buffers are gone: the run's memory goes back to the OS.
  returnFreeMemory();
}

}  // namespace nimbra
