// The stop of a long recording as the client makes it: "stopRecord" through the host (UI side,
// platform thread, the plug-in's dispatch, the camera's control lock, the end of its record thread,
// the writer's close) while a second camera's "getFocus" is called every 20 ms the same way. The
// recording is made by the camera's own record thread and writer from frames handed over as the
// decode threads hand them (1080p25 H.264 looped from the given stream, 8 kHz AAC, the camera's
// timestamps), as fast as they are written. Anchor: the longest wait of the same calls with
// nothing else running, measured just before the stop.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "camera_frames.h"
#include "device_list.h"
#include "device_point.h"
#include "nimbra_host/engine.h"
#include "nimbra_host/method_channel.h"
#include "nimbra_host/queue_dispatcher.h"
#include "nimbra_p2p_plugin_c_api.h"
#include "test_streams.h"

using namespace nimbra::host;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t0, Clock::time_point t1) {
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

struct Host {
  QueueUiDispatcher ui;
  Engine engine{&ui};
  MethodChannel channel{engine.messenger(), "nimbra_p2p"};
  Host() {
    unsetenv("DISPLAY");  // no GL needed
    unsetenv("WAYLAND_DISPLAY");
    engine.RegisterPlugin(NimbraP2pPluginRegisterWithRegistrar);
    engine.FlushPlatformThread();
  }

  // Invokes a method; done() is called on the UI side with the moment the answer arrived.
  void invoke(const char* method, EncodableMap args, std::function<void(Clock::time_point)> done) {
    auto answered = [done](auto&&...) { done(Clock::now()); };
    channel.InvokeMethod(method, EncodableValue(std::move(args)),
                         std::make_unique<MethodResultFunctions>(answered, answered, answered));
  }

  bool call(const char* method, EncodableMap args) {
    bool answered = false;
    invoke(method, std::move(args), [&](Clock::time_point) { answered = true; });
    return ui.RunUntil([&] { return answered; }, std::chrono::seconds(60));
  }
};

// The other camera's calls, one every 20 ms until stop() holds (checked on the UI side between
// answers), then until every call is answered; the wait of each, in milliseconds.
std::vector<double> otherCameraCalls(Host& h, const std::function<bool()>& stop) {
  struct Call {
    Clock::time_point sent;
    double waited = -1;
  };
  std::vector<std::unique_ptr<Call>> calls;
  size_t open = 0;
  auto next = Clock::now();
  while (!stop() || open > 0) {
    if (!stop() && Clock::now() >= next) {
      calls.push_back(std::make_unique<Call>());
      Call* c = calls.back().get();
      c->sent = Clock::now();
      ++open;
      h.invoke("getFocus", {{"deviceId", "CAM-OTHER"}}, [c, &open](Clock::time_point at) {
        c->waited = msSince(c->sent, at);
        --open;
      });
      next += std::chrono::milliseconds(20);
    }
    if (stop()) {
      h.ui.RunUntil([&] { return open == 0; }, std::chrono::seconds(1));
      continue;
    }
    const auto wait = std::max(Clock::duration::zero(), next - Clock::now());
    h.ui.RunUntil([&] { return stop() || Clock::now() >= next; },
                  std::chrono::duration_cast<std::chrono::milliseconds>(wait) + std::chrono::milliseconds(1));
  }
  std::vector<double> out;
  for (auto& c : calls) out.push_back(c->waited);
  return out;
}

double largest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s stream.h264 folder/ [minutes]\n", argv[0]);
    return 2;
  }
  const StreamFile s = readStreamFile(argv[1]);
  const std::string folder = argv[2];
  const double minutes = argc > 3 ? std::atof(argv[3]) : 30;
  const auto aac = testsupport::encodeAacAdts(8000, 1, 64);
  // The plug-in's own lines go to standard error: standard output carries the results.
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(STDERR_FILENO, STDOUT_FILENO);

  Host h;
  nimbra::DevicePoint& dp = *nimbra::deviceList().getOrCreate("CAM-REC");
  dp.videoCodec = s.codec;
  dp.width = s.width;
  dp.height = s.height;
  dp.fps = 25;
  dp.audioCodec = 0x103;
  dp.sampleRate = 8000;
  dp.channels = 1;
  dp.videoPlaying = true;
  if (!h.call("startRecord", {{"deviceId", "CAM-REC"}, {"path", folder}}) || !dp.recording) {
    std::fprintf(stderr, "the recording did not start\n");
    return 1;
  }
  const uint64_t base = 1700000000000ull;
  const size_t frames = static_cast<size_t>(minutes * 60 * 25);
  size_t audioSent = 0;
  for (size_t i = 0; i < frames; ++i) {
    const uint64_t ms = i * 40;
    dp.recordVideoQueue.push(cameraVideoFrame(s, i, base + ms));
    for (; audioSent * 128 <= ms; ++audioSent)  // 1024 samples at 8 kHz
      dp.recordAudioQueue.push(cameraAacFrame(aac[audioSent % aac.size()], base + audioSent * 128));
    while (dp.recordVideoQueue.size() > 250) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  while (dp.recordVideoQueue.size() || dp.recordAudioQueue.size() || dp.recordVideoWritten < frames)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

  // Anchor: the other camera's calls with nothing else running.
  const auto idleEnd = Clock::now() + std::chrono::seconds(2);
  const std::vector<double> idle = otherCameraCalls(h, [&] { return Clock::now() >= idleEnd; });

  bool stopped = false;
  double stopMs = 0;
  const auto stopSent = Clock::now();
  h.invoke("stopRecord", {{"deviceId", "CAM-REC"}}, [&](Clock::time_point at) {
    stopMs = msSince(stopSent, at);
    stopped = true;
  });
  const std::vector<double> during = otherCameraCalls(h, [&] { return stopped; });

  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  const double idleMax = largest(idle);
  std::printf("%.0f min of %dx%d: stop %.1f ms; other camera's calls: %zu during the stop, longest wait %.1f ms; "
              "%zu idle, longest %.2f ms\n",
              minutes, s.width, s.height, stopMs, during.size(), largest(during), idle.size(), idleMax);
  std::printf("result stop_idle_call %.3f ms lower stop_idle_call\n", idleMax);
  std::printf("result stop_time %.3f ms lower stop_idle_call\n", stopMs);
  std::printf("result stop_other_call_wait %.3f ms lower stop_idle_call\n", largest(during));
  std::fflush(stdout);
  _exit(0);  // the recording is finished; nothing else to end
}
