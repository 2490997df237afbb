// The render thread of a camera: decoded pictures to the texture at the camera's pace.
#include <chrono>
#include <cstdio>

#include "device_point.h"
#include "free_memory.h"

namespace nimbra {

// A little faster than the camera, so the renderer keeps up and the queue absorbs jitter.
int renderPaceMs(int32_t fps) { return 1000 / ((fps == 0 ? 15 : fps) + 3); }

void renderThread(DevicePoint& dp) {
  // The camera's player lives as long as the camera: made by its first run, taken over by later ones.
  // A run stopped before it got here makes no context (the exit closes the player as well, so
  // that no context is begun after it).
  if (dp.videoWorker.state() != kWorkerStopped) dp.player.attach();
  std::printf("%s render thread start\n", dp.deviceId().c_str());
  using Clock = std::chrono::steady_clock;
  // A picture is drawn as soon as it is there, but no sooner than a pace after the previous one:
  // pictures that arrive bunched are spread out and the queue absorbs the jitter.
  Clock::time_point nextDraw;
  while (dp.videoWorker.state() != kWorkerStopped) {
    if (dp.videoWorker.state() == kWorkerPaused) {
      dp.videoWorker.waitUntilRunning();
      continue;
    }
    if (Clock::now() < nextDraw) {
      dp.videoWorker.waitFor([] { return false; }, nextDraw);
      continue;
    }
    auto picture = dp.decodedVideoQueue.take();
    if (!picture) {
      dp.videoWorker.waitFor([&] { return !dp.decodedVideoQueue.empty(); });
      continue;
    }
    nextDraw = Clock::now() + std::chrono::milliseconds(renderPaceMs(dp.fps));
    dp.lastVideoTimestamp = picture->timestamp;
    // A picture that comes out after the play stopped is dropped undrawn.
    if (!dp.videoPlaying) continue;
    if (dp.player.initialized()) dp.player.renderFrame(picture->data(), picture->width, picture->height);
  }
  std::printf("%s render thread exit\n", dp.deviceId().c_str());
  dp.player.detach();
  returnFreeMemory();
}

}  // namespace nimbra
