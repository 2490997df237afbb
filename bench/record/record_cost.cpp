// CPU time of one live camera (video decoded, sound decoded, frames arriving at the camera's
// pace) with or without recording. The frames go through the media object's own threads; the
// renderer is left out (the decoded queue drops what nobody takes), so the difference is the
// recording's. Prints the process's CPU seconds.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "camera_frames.h"
#include "device_point.h"
#include "test_streams.h"

namespace {

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s stream.h264 on|off folder/\n", argv[0]);
    return 2;
  }
  const StreamFile s = readStreamFile(argv[1]);
  const bool record = std::strcmp(argv[2], "on") == 0;
  auto aac = testsupport::encodeAacAdts(8000, 1, 64);
  for (auto& f : aac) f.erase(f.begin(), f.begin() + 7);  // cameras send raw AAC

  nimbra::DevicePoint dp("bench");
  dp.videoCodec = s.codec;
  dp.width = s.width;
  dp.height = s.height;
  dp.fps = 25;
  dp.videoPlaying = true;
  dp.videoWorker.start([&] { nimbra::videoDecodeThread(dp); }, nullptr);
  dp.videoWorker.resume();
  dp.audioWorker.start([&] { nimbra::audioDecodeThread(dp); }, nullptr);
  while (dp.audioWorkerState() != nimbra::kWorkerRunning) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (record) dp.startRecord(argv[3]);

  const double cpu0 = cpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  const uint64_t base = 1700000000000ull;
  size_t audioSent = 0;
  for (size_t i = 0; i < s.units.size(); ++i) {
    const uint64_t ms = i * 40;
    std::this_thread::sleep_until(t0 + std::chrono::milliseconds(ms));
    dp.rawVideoQueue.push(cameraVideoFrame(s, i, base + ms));
    for (; audioSent * 128 <= ms; ++audioSent)  // 1024 samples at 8 kHz
      dp.rawAudioQueue.push(cameraAacFrame(aac[audioSent % aac.size()], base + audioSent * 128));
  }
  // Until everything is decoded and, when recording, written.
  while (dp.rawVideoQueue.size() || (record && (dp.recordVideoQueue.size() || dp.recordAudioQueue.size())))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  dp.stopRecord();
  const double cpu = cpuSeconds() - cpu0;
  dp.shutdown();
  std::printf("%.4f %u\n", cpu, dp.recordVideoWritten.load());
  return 0;
}
