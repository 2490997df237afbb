// Sound latency of one camera against its picture: 1080p25 H.264 and 8 kHz AAC frames handed to
// the media object as the media callback does, at the camera's pace, each stamped with the time
// it arrived. A sound sample is the time from a frame's arrival to its PCM block being queued on
// the SDL device (SDL's dummy driver); a picture sample the time from a frame's arrival to its
// picture being handed to the renderer (taken from the decoded queue). Prints p50 and p99 of
// both; the picture's are the anchor.
#include <dlfcn.h>
#include <stdlib.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "audio.h"
#include "device_point.h"
#include "stream_file.h"
#include "test_streams.h"

using Clock = std::chrono::steady_clock;

namespace {

std::mutex queuedLock;
std::vector<Clock::time_point> queuedAt;  // one per PCM block queued, in order

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

// Stands in front of SDL's own: notes when the play thread queues a block, then queues it.
extern "C" int SDL_QueueAudio(SDL_AudioDeviceID dev, const void* data, Uint32 len) {
  {
    std::lock_guard<std::mutex> lock(queuedLock);
    queuedAt.push_back(Clock::now());
  }
  using Fn = int (*)(SDL_AudioDeviceID, const void*, Uint32);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_QueueAudio"));
  return real(dev, data, len);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s stream.h264\n", argv[0]);
    return 2;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const StreamFile s = readStreamFile(argv[1]);
  auto aac = testsupport::encodeAacAdts(8000, 1, 64);
  for (auto& f : aac) f.erase(f.begin(), f.begin() + 7);  // cameras send raw AAC

  nimbra::DevicePoint dp("bench");
  dp.videoCodec = s.codec;
  dp.fps = 25;
  dp.videoPlaying = true;
  dp.videoWorker.start([&] { nimbra::videoDecodeThread(dp); }, nullptr);
  dp.videoWorker.resume();
  dp.audioWorker.start([&] { nimbra::audioDecodeThread(dp); }, [&] { nimbra::audioPlayThread(dp); });
  while (dp.audioWorkerState() != nimbra::kWorkerRunning) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // The renderer's side: takes each picture as soon as it is queued.
  std::map<uint64_t, Clock::time_point> shownAt;
  std::atomic<bool> done{false};
  std::thread renderer([&] {
    while (!done) {
      if (auto p = dp.decodedVideoQueue.take()) {
        shownAt[p->timestamp] = Clock::now();
        dp.lastVideoTimestamp = p->timestamp;
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
  });

  std::vector<Clock::time_point> videoIn(s.units.size()), audioIn;
  const auto t0 = Clock::now();
  for (size_t i = 0; i < s.units.size(); ++i) {
    const uint64_t at = i * 40;
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(at));
    auto v = std::make_unique<nimbra::VideoFrame>();
    v->frameType = s.units[i].key ? 0 : 1;
    v->width = s.width;
    v->height = s.height;
    v->timestamp = 1000 + at;
    v->fps = 25;
    v->seq = static_cast<int32_t>(i + 1);
    v->length = static_cast<int32_t>(s.units[i].data.size());
    v->bytes = nimbra::FrameBytes(s.units[i].data.data(), static_cast<uint32_t>(v->length));
    videoIn[i] = Clock::now();
    dp.rawVideoQueue.push(std::move(v));
    while (audioIn.size() * 128 <= at) {
      const auto& p = aac[audioIn.size() % aac.size()];
      auto a = std::make_unique<nimbra::AudioFrame>();
      a->kind = nimbra::kAudioKindAac;
      a->timestamp = 1000 + audioIn.size() * 128;
      a->size = static_cast<uint32_t>(p.size());
      a->bytes = nimbra::FrameBytes(p.data(), a->size);
      audioIn.push_back(Clock::now());
      dp.rawAudioQueue.push(std::move(a));
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  done = true;
  renderer.join();
  dp.shutdown();

  std::vector<double> picture, sound;
  for (size_t i = 0; i < videoIn.size(); ++i) {
    auto it = shownAt.find(1000 + i * 40);
    if (it != shownAt.end()) picture.push_back(ms(it->second - videoIn[i]));
  }
  {
    std::lock_guard<std::mutex> lock(queuedLock);
    // One block per AAC frame, in order; the decoder's first frame may give none.
    const size_t skip = audioIn.size() - std::min(audioIn.size(), queuedAt.size());
    for (size_t i = 0; i < queuedAt.size() && i + skip < audioIn.size(); ++i)
      sound.push_back(ms(queuedAt[i] - audioIn[i + skip]));
  }
  if (picture.empty() || sound.empty()) {
    std::fprintf(stderr, "no samples (%zu pictures, %zu blocks)\n", picture.size(), sound.size());
    return 1;
  }
  std::printf("pictures %zu of %zu, sound blocks %zu of %zu\n", picture.size(), videoIn.size(), sound.size(),
              audioIn.size());
  std::printf("result picture_p50 %.3f ms lower picture_p50\n", percentile(picture, 0.5));
  std::printf("result picture_p99 %.3f ms lower picture_p99\n", percentile(picture, 0.99));
  std::printf("result sound_p50 %.3f ms lower picture_p50\n", percentile(sound, 0.5));
  std::printf("result sound_p99 %.3f ms lower picture_p99\n", percentile(sound, 0.99));
  return 0;
}
