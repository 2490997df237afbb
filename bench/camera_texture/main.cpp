// Camera to texture latency: 1080p25 H.264 from the camera simulator through the P2P and device
// connection libraries on loopback into the plug-in (method calls through the host), decoded and
// rendered into the texture. A sample is the time from the simulator's send time (when the
// picture's last packet went out) to the host's frame-available mark of that picture. The camera
// stamps a picture at capture, before encoding it; the time from that stamp is reported too.
// The anchor is the sum of the two stage floors for the same pictures, measured in the same run:
// one picture's decode (the plug-in's decoder) plus one picture's render (the plug-in's GL player).
// Results are the "result" lines among the plug-in's console lines on standard output.
#include <GLFW/glfw3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QV_LinkCore.h"
#include "QV_VideoCodec.h"
#include "camera.h"
#include "device_list.h"
#include "media.h"
#include "nimbra_host/engine.h"
#include "nimbra_host/event_channel.h"
#include "nimbra_host/method_channel.h"
#include "nimbra_host/queue_dispatcher.h"
#include "nimbra_p2p_plugin_c_api.h"
#include "server.h"

using namespace nimbra::host;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kId = "CAM-LATENCY";
constexpr const char* kKey = "bench-key";
constexpr int kWidth = 1920, kHeight = 1080, kFps = 25;
constexpr int kWarmup = 25, kSamples = 250;

void result(const char* name, double value, const char* anchor) {
  std::printf("result %s %.3f ms lower %s\n", name, value, anchor);
  std::fflush(stdout);
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double wallMs() {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count()) /
         1000.0;
}

class NullRegistrar : public nimbra::TextureRegistrar {
 public:
  int64_t registerTexture(std::function<const nimbra::PixelBufferDesc*(size_t, size_t)>) override { return 1; }
  void markFrameAvailable(int64_t) override {}
  void unregisterTexture(int64_t, std::function<void()> done) override { done(); }
};

// Median decode and render time of one picture of the camera's own stream.
bool stageFloors(double& decodeMs, double& renderMs) {
  camsim::VideoEncoder encoder(camsim::kCodecH264, kWidth, kHeight, kFps);
  std::vector<std::vector<uint8_t>> units;
  while (units.size() < 100) {
    for (auto& p : encoder.encode()) units.push_back(p.data);
  }
  QVVideoDecoder* decoder = nullptr;
  QVVideo_CreateDecoder(QVVIDEO_CODEC_H264, &decoder);
  std::vector<uint8_t> picture(nimbra::kDecodeBufferSize);
  std::vector<double> decodes;
  int32_t w = 0, h = 0;
  for (const auto& unit : units) {
    uint32_t length = static_cast<uint32_t>(picture.size());
    const auto t0 = Clock::now();
    const int rc = QVVideo_Decode(decoder, unit.data(), 0, static_cast<int32_t>(unit.size()), picture.data(), 0,
                                  &length, &w, &h);
    if (rc > 0) decodes.push_back(ms(Clock::now() - t0));
  }
  QVVideo_DestroyDecoder(&decoder);
  if (decodes.size() < 50) return false;
  decodeMs = percentile(decodes, 0.5);

  NullRegistrar registrar;
  nimbra::OpenGLPlayer player;
  player.registerTexture(&registrar);
  if (player.init() != 0) return false;
  std::vector<double> renders;
  for (int i = 0; i < 60; ++i) {
    const auto t0 = Clock::now();
    player.renderFrame(picture.data(), w, h);
    if (i >= 10) renders.push_back(ms(Clock::now() - t0));
  }
  player.deInit();
  renderMs = percentile(renders, 0.5);
  return true;
}

bool call(QueueUiDispatcher& ui, MethodChannel& channel, const std::string& method, const EncodableValue& args,
          EncodableValue* out = nullptr) {
  bool answered = false, ok = false;
  channel.InvokeMethod(method, args,
                       std::make_unique<MethodResultFunctions>(
                           [&](const EncodableValue& v) {
                             answered = ok = true;
                             if (out) *out = v;
                           },
                           [&](const std::string&, const std::string&, const EncodableValue&) { answered = true; },
                           [&] { answered = true; }));
  return ui.RunUntil([&] { return answered; }, std::chrono::seconds(10)) && ok;
}

int fail(const char* why) {
  std::fprintf(stderr, "camera_texture: %s\n", why);
  return 1;
}

}  // namespace

int main() {
  char dir[] = "/tmp/camera_texture_XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) return fail("working directory");

  QueueUiDispatcher ui;
  Engine engine(&ui);
  std::vector<double> samples, fromCapture;
  int marks = 0;
  engine.RegisterPlugin(NimbraP2pPluginRegisterWithRegistrar);  // starts GLFW
  double decodeMs = 0, renderMs = 0;
  if (!stageFloors(decodeMs, renderMs)) return fail("stage floors");

  rvsim::Options so;
  so.bindAddrs = {"127.0.0.1"};
  rvsim::Server server(so);
  if (!server.start().empty()) return fail("rendezvous server");

  MethodChannel channel(engine.messenger(), "nimbra_p2p");
  EventChannel states(engine.messenger(), "nimbra_msg_callback");
  bool connected = false;
  states.Listen([&](const EncodableValue& e) {
    const auto* msg = FindKey(e, "pMsg");
    if (msg && *msg == EncodableValue("10")) connected = true;
  });
  if (!call(ui, channel, "APP_init", EncodableMap{{"nEncryMethodOfMsg", true}})) return fail("APP_init");

  // The camera, in this process, on the listening side of the same P2P library.
  QV_SetServInfo(kId, "127.0.0.1");
  FILE* devnull = std::fopen("/dev/null", "w");
  camsim::CommandLog log(devnull);
  camsim::Options co;
  co.key = kKey;
  co.fps = kFps;
  co.scale = 1;
  // Wall-clock send time of each picture, by its media timestamp.
  std::mutex sentLock;
  std::map<uint64_t, double> sentMs;
  co.videoSent = [&](uint64_t timestampMs) {
    std::lock_guard<std::mutex> hold(sentLock);
    sentMs[timestampMs] = wallMs();
    while (sentMs.size() > 200) sentMs.erase(sentMs.begin());
  };
  std::promise<int> handle;
  std::thread listener([&] { handle.set_value(QV_Listen(kId, 0, QV_CONNECT_FAST | 20)); });
  const auto loginBy = Clock::now() + std::chrono::seconds(10);
  while (!server.isLoggedIn(kId) && Clock::now() < loginBy) ui.RunFor(std::chrono::milliseconds(10));
  if (!server.isLoggedIn(kId)) return fail("camera login");

  EncodableValue rc;
  if (!call(ui, channel, "APP_connect",
            EncodableMap{{"deviceId", kId}, {"stunServers", "127.0.0.1"}, {"accessKey", kKey}}, &rc) ||
      rc != EncodableValue(int32_t{0}))
    return fail("APP_connect");
  auto session = handle.get_future();
  if (session.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return fail("session");
  listener.join();
  const int h = session.get();
  if (h < 0) return fail("listen");
  auto camera = std::make_unique<camsim::Session>(h, kId, co, &log);
  if (!ui.RunUntil([&] { return connected; }, std::chrono::seconds(20))) return fail("connected state");

  nimbra::DevicePoint* dp = nimbra::deviceList().find(kId);
  EncodableValue texture;
  if (!dp || !call(ui, channel, "preparePlay", EncodableMap{{"deviceId", kId}}, &texture)) return fail("preparePlay");
  engine.SetFrameAvailableHandler([&](int64_t) {
    // The picture just marked is the one the render thread took last.
    const double now = wallMs();
    const uint64_t stamp = dp->lastVideoTimestamp;
    if (++marks <= kWarmup) return;
    std::lock_guard<std::mutex> hold(sentLock);
    const auto sent = sentMs.find(stamp);
    if (sent == sentMs.end()) return;
    samples.push_back(now - sent->second);
    fromCapture.push_back(now - static_cast<double>(stamp));
  });
  // Quality 5: 1920 x 1080 at scale 1.
  if (!call(ui, channel, "startVideo", EncodableMap{{"deviceId", kId}, {"quality", int32_t{5}}, {"isMute", int32_t{1}}}))
    return fail("startVideo");
  if (!ui.RunUntil([&] { return samples.size() >= kSamples; }, std::chrono::seconds(60))) return fail("frames");

  call(ui, channel, "stopVideo", EncodableMap{{"deviceId", ""}});
  call(ui, channel, "destroyPlay", EncodableMap{{"deviceId", ""}});
  const double floor = decodeMs + renderMs;
  result("decode_floor", decodeMs, "stage_floor_sum");
  result("render_floor", renderMs, "stage_floor_sum");
  result("stage_floor_sum", floor, "stage_floor_sum");
  result("camera_texture_p50", percentile(samples, 0.5), "stage_floor_sum");
  result("camera_texture_p99", percentile(samples, 0.99), "stage_floor_sum");
  result("camera_texture_from_capture_p50", percentile(fromCapture, 0.5), "stage_floor_sum");
  std::fflush(stdout);
  std::_Exit(0);  // the camera, the libraries and the GL threads are left as they are
}
