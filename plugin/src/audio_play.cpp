// The audio play thread of a camera: PCM blocks onto the camera's own SDL device (queue mode),
// opened at the first block it accepts and closed when the run ends.
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "audio.h"
#include "device_point.h"
#include "sdl_audio.h"

namespace nimbra {

namespace {

// The device in the camera's format: its rate, its channels, signed 8- or 16-bit samples.
SDL_AudioSpec deviceSpec(const DevicePoint& dp) {
  SDL_AudioSpec spec{};
  spec.freq = dp.sampleRate;
  spec.format = dp.bitsPerSample == 8 ? AUDIO_S8 : AUDIO_S16LSB;
  spec.channels = static_cast<uint8_t>(dp.channels.load());
  spec.samples = 2048;
  spec.callback = nullptr;  // queue mode
  return spec;
}

}  // namespace

void audioPlayThread(DevicePoint& dp, const SteadyClock& now) {
  std::printf("%s audio play thread start\n", dp.deviceId().c_str());
  bool audioOpened = false;
  bool subsystemUp = false;
  // When the last try to start the sound failed (none since it started): the failure is told once.
  std::optional<std::chrono::steady_clock::time_point> failedAt;
  SDL_AudioDeviceID device = 0;
  std::unique_ptr<PcmFrame> block;
  auto failed = [&] {
    failedAt = now();
    block.reset();
  };

  while (dp.audioWorker.state() != kWorkerStopped) {
    if (dp.audioWorker.state() == kWorkerPaused) {
      dp.audioWorker.waitUntilRunning();
      continue;
    }
    block = dp.pcmQueue.take();
    if (!block) {
      dp.audioWorker.waitFor([&] { return !dp.pcmQueue.empty(); });
      continue;
    }
    // Late sound, and sound while the video does not play, is dropped; the thread lives on until
    // the worker stops.
    if (lagsBehindPicture(block->timestamp, dp.lastVideoTimestamp) || !dp.videoPlaying) {
      block.reset();
      continue;
    }
    if (!device) {
      // The device opens at the first block it accepts. When SDL's audio or the device cannot
      // start, blocks are dropped and the next try waits for kSoundStartRest: a try holds SDL's
      // process-wide lock, which every camera's sound needs, and without a working driver probes
      // each driver and the session bus (the failure is told once).
      if (failedAt && now() - *failedAt < kSoundStartRest) {
        block.reset();
        continue;
      }
      audioOpened = true;  // this thread has used SDL
      if (!subsystemUp) {
        if (!sdl_audio::init()) {
          if (!failedAt) std::printf("SDL could not initialized with error: %s\n", sdl_audio::lastError().c_str());
          failed();
          continue;
        }
        subsystemUp = true;
      }
      device = sdl_audio::open(deviceSpec(dp));
      if (device <= 1) {
        if (!failedAt)
          std::printf("SDL_OpenAudioDevice with error %u :%s\n", device, sdl_audio::lastError().c_str());
        device = 0;
        failed();
        continue;
      }
      failedAt.reset();
      sdl_audio::start(device);
    }
    const int rc = sdl_audio::queue(device, block->data(), block->length);
    if (rc != 0) std::printf("SDL_QueueAudio with error: %d %s\n", rc, sdl_audio::lastError().c_str());
    block.reset();
  }

  std::printf("%s audio play thread exit\n", dp.deviceId().c_str());
  block.reset();
  // Only this camera's device and its own hold on the sub-system go; other cameras play on.
  if (device) sdl_audio::close(device);
  if (subsystemUp) sdl_audio::quit();
  if (audioOpened) sdl_audio::releaseThread();
}

}  // namespace nimbra
