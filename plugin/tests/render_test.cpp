// The whole video path of one camera under a virtual display: received frames with their media
// heads, decode, GL rendering and the texture's pixels.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <array>
#include <map>
#include <set>

#include "host_texture_output.h"
#include "media_rig.h"
#include "nimbra_host/engine.h"
#include "nimbra_host/queue_dispatcher.h"

using mediatest::HeadFields;
using namespace nimbra;

namespace {

// Copies the pixels at every new frame, as the host does when it repaints.
class FakeRegistrar : public TextureRegistrar {
 public:
  using Copy = std::function<const PixelBufferDesc*(size_t, size_t)>;

  int64_t registerTexture(Copy copy) override {
    std::lock_guard<std::mutex> l(m_);
    const int64_t id = next_++;
    callbacks_[id] = std::move(copy);
    return id;
  }
  void markFrameAvailable(int64_t id) override {
    Copy copy;
    {
      std::lock_guard<std::mutex> l(m_);
      if (!callbacks_.count(id) || unregistered_.count(id)) return;
      copy = callbacks_[id];
    }
    const PixelBufferDesc* d = copy(kOutputWidth, kOutputHeight);
    ASSERT_NE(d, nullptr);
    std::lock_guard<std::mutex> l(m_);
    width = d->width;
    height = d->height;
    pixels.assign(d->buffer, d->buffer + d->width * d->height * 4);
    d->release_callback(d->release_context);
    ++frames;
  }
  void unregisterTexture(int64_t id, std::function<void()> done) override {
    std::lock_guard<std::mutex> l(m_);
    unregistered_.insert(id);
    pendingDone.push_back(std::move(done));  // completes later, as on the UI thread
  }
  // The host may still copy an unregistered texture until its completion ran.
  Copy callbackOf(int64_t id) {
    std::lock_guard<std::mutex> l(m_);
    return callbacks_[id];
  }
  void completeUnregistrations() {
    std::vector<std::function<void()>> done;
    {
      std::lock_guard<std::mutex> l(m_);
      done.swap(pendingDone);
    }
    for (auto& d : done) d();
  }
  bool isUnregistered(int64_t id) {
    std::lock_guard<std::mutex> l(m_);
    return unregistered_.count(id) > 0;
  }
  int frameCount() {
    std::lock_guard<std::mutex> l(m_);
    return frames;
  }
  std::array<int, 3> pixel(int x, int y) {
    std::lock_guard<std::mutex> l(m_);
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }

  size_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::vector<std::function<void()>> pendingDone;

 private:
  std::mutex m_;
  std::map<int64_t, Copy> callbacks_;
  std::set<int64_t> unregistered_;
  int64_t next_ = 1;
  int frames = 0;
};

// What the shader makes of one Y/U/V triple (full-range luma).
std::array<int, 3> shaderRgb(int Y, int U, int V) {
  const double y = Y / 255.0, u = U / 255.0, v = V / 255.0;
  auto c = [](double x) { return static_cast<int>(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
  return {c(y + 1.4022 * v - 0.7011), c(y - 0.3456 * u - 0.7145 * v + 0.53005), c(y + 1.771 * u - 0.8855)};
}

void expectNear(std::array<int, 3> got, std::array<int, 3> want, const char* where) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 6) << where << " channel " << i;
}

struct Case {
  const char* encoder;
  uint16_t codec;
  int width, height;
};

class RenderPath : public ::testing::TestWithParam<Case> {};

TEST_P(RenderPath, TexturePixelsFollowTheShaderTopRowFirst) {
  const Case c = GetParam();
  const int top[3] = {180, 90, 170}, bottom[3] = {70, 160, 100};
  auto frames = testsupport::encodeVideo(c.encoder, c.width, c.height, 8, 4, [&](int) {
    return testsupport::twoBandPicture(c.width, c.height, top[0], top[1], top[2], bottom[0], bottom[1], bottom[2]);
  });
  FakeRegistrar registrar;
  DevicePoint dp("cam-render");
  const int64_t id = dp.preparePlay(&registrar);
  EXPECT_GT(id, 0);
  dp.video_start_play(true);
  for (size_t i = 0; i < frames.size(); ++i) {
    HeadFields h;
    h.codec = c.codec;
    h.width = static_cast<uint16_t>(c.width);
    h.height = static_cast<uint16_t>(c.height);
    h.seq = static_cast<uint16_t>(i + 1);
    h.flag = frames[i].key ? 0 : 1;
    h.timestamp = 1000 + i * 40;
    mediatest::waitUntil([&] { return dp.rawVideoQueue.size() < 3; });
    mediatest::receiveVideo(dp, h, frames[i].data);
  }
  ASSERT_TRUE(mediatest::waitUntil([&] { return registrar.frameCount() >= 4; }));
  EXPECT_EQ(registrar.width, 1280u);
  EXPECT_EQ(registrar.height, 720u);
  expectNear(registrar.pixel(640, 180), shaderRgb(top[0], top[1], top[2]), "top half");
  expectNear(registrar.pixel(640, 540), shaderRgb(bottom[0], bottom[1], bottom[2]), "bottom half");
  expectNear(registrar.pixel(10, 10), shaderRgb(top[0], top[1], top[2]), "top left");
  expectNear(registrar.pixel(1270, 710), shaderRgb(bottom[0], bottom[1], bottom[2]), "bottom right");
  EXPECT_GT(dp.lastVideoTimestamp.load(), 1000u);

  dp.video_stop_play();
  dp.destroyPlay();
  // Ending the run never waits for the host's completion of the unregistration.
  dp.videoWorker.join();
  EXPECT_TRUE(registrar.isUnregistered(id));
  registrar.completeUnregistrations();
}

INSTANTIATE_TEST_SUITE_P(Sizes, RenderPath,
                         ::testing::Values(Case{"libx264", E_CODECID_VIDEO_H264, 640, 360},
                                           Case{"libx265", E_CODECID_VIDEO_H265, 2560, 1440}));

TEST(RenderTexture, ASecondPrepareGivesANewTextureAndFreesTheOldOneOnlyWhenUnregistered) {
  FakeRegistrar registrar;
  DevicePoint dp("cam-twice");
  const int64_t first = dp.preparePlay(&registrar);
  auto oldCopy = registrar.callbackOf(first);
  const int64_t second = dp.preparePlay(&registrar);
  EXPECT_NE(first, second);
  EXPECT_TRUE(registrar.isUnregistered(first));
  EXPECT_FALSE(registrar.isUnregistered(second));
  // Until the host completes the unregistration, the old buffer is still there to copy.
  const PixelBufferDesc* d = oldCopy(1280, 720);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->buffer[0], 0);
  EXPECT_EQ(d->buffer[1280 * 720 * 4 - 1], 0);
  d->release_callback(d->release_context);
  registrar.completeUnregistrations();
  // Gone with the completion: the old texture yields nothing now.
  EXPECT_EQ(oldCopy(1280, 720), nullptr);
  dp.destroyPlay();
  dp.videoWorker.join();
  registrar.completeUnregistrations();
}

NimbraPluginRegistrarRef hostRegistrar = nullptr;
void keepRegistrar(NimbraPluginRegistrarRef registrar) { hostRegistrar = registrar; }

// The same path into a texture of the real host: the picture the client would paint.
TEST(RenderTexture, TheHostShowsThePicture) {
  nimbra::host::QueueUiDispatcher ui;
  nimbra::host::Engine engine(&ui);
  engine.RegisterPlugin(keepRegistrar);
  ASSERT_NE(hostRegistrar, nullptr);
  nimbra::host::TextureRegistrar hostTextures(NimbraPluginRegistrarGetTextureRegistrar(hostRegistrar));
  HostTextureOutput output(&hostTextures);

  const int w = 320, h = 240;
  auto frames = testsupport::encodeVideo("libx264", w, h, 6, 3, [&](int) {
    return testsupport::twoBandPicture(w, h, 200, 128, 128, 40, 128, 128);
  });
  DevicePoint dp("cam-host");
  const int64_t id = dp.preparePlay(&output);
  ASSERT_GT(id, 0);
  dp.video_start_play(true);
  for (size_t i = 0; i < frames.size(); ++i) {
    HeadFields f;
    f.width = w;
    f.height = h;
    f.seq = static_cast<uint16_t>(i + 1);
    f.flag = frames[i].key ? 0 : 1;
    f.timestamp = i * 40;
    mediatest::waitUntil([&] { return dp.rawVideoQueue.size() < 3; });
    mediatest::receiveVideo(dp, f, frames[i].data);
  }
  std::array<int, 3> topPixel{}, bottomPixel{};
  ASSERT_TRUE(mediatest::waitUntil([&] {
    bool copied = engine.CopyTexture(id, 1280, 720, [&](const uint8_t* rgba, size_t width, size_t height) {
      if (width != 1280 || height != 720) return;
      const uint8_t* top = rgba + (100 * 1280 + 640) * 4;
      const uint8_t* bottom = rgba + (600 * 1280 + 640) * 4;
      topPixel = {top[0], top[1], top[2]};
      bottomPixel = {bottom[0], bottom[1], bottom[2]};
    });
    return copied && topPixel[0] > 150;
  }));
  expectNear(topPixel, shaderRgb(200, 128, 128), "top");
  expectNear(bottomPixel, shaderRgb(40, 128, 128), "bottom");

  dp.video_stop_play();
  dp.destroyPlay();
  dp.videoWorker.join();
  // The run's end unregistered the texture.
  EXPECT_FALSE(engine.CopyTexture(id, 1280, 720, [](const uint8_t*, size_t, size_t) {}));
}

size_t threadCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Selecting and deselecting a camera again and again: every run ends with its threads, picture
// buffers and texture gone, so the process does not grow with the number of runs.
TEST(RenderTexture, EachRunGivesBackItsThreadsBuffersAndTexture) {
  auto frames = testsupport::encodeVideo("libx264", 640, 360, 4, 2, [](int) {
    return testsupport::twoBandPicture(640, 360, 180, 90, 170, 70, 160, 100);
  });
  DevicePoint dp("cam-runs");
  size_t threadsAfterFirst = 0;
  for (int run = 0; run < 4; ++run) {
    FakeRegistrar registrar;
    const int64_t id = dp.preparePlay(&registrar);
    dp.video_start_play(true);
    for (size_t i = 0; i < 8; ++i) {
      HeadFields h;
      h.width = 640;
      h.height = 360;
      h.seq = static_cast<uint16_t>(i + 1);
      h.flag = frames[i % 4].key ? 0 : 1;
      h.timestamp = 1000 + i * 40;
      mediatest::waitUntil([&] { return dp.rawVideoQueue.size() < 3; });
      mediatest::receiveVideo(dp, h, frames[i % 4].data);
    }
    ASSERT_TRUE(mediatest::waitUntil([&] { return registrar.frameCount() >= 2; })) << "run " << run;
    EXPECT_GT(PicturePool::mappedBuffers(), 0u);
    dp.video_stop_play();
    dp.destroyPlay();
    dp.videoWorker.join();
    dp.audioWorker.join();
    EXPECT_TRUE(registrar.isUnregistered(id));
    registrar.completeUnregistrations();
    EXPECT_EQ(PicturePool::mappedBuffers(), 0u) << "run " << run;
    // The first run may start threads that live with the process (the GL driver's).
    if (run == 0) threadsAfterFirst = threadCount();
    EXPECT_EQ(threadCount(), threadsAfterFirst) << "run " << run;
  }
}

TEST(RenderPace, FollowsTheCameraRate) {
  EXPECT_EQ(renderPaceMs(0), 55);
  EXPECT_EQ(renderPaceMs(25), 35);
  EXPECT_EQ(renderPaceMs(30), 30);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  {
    std::lock_guard<std::mutex> l(glfwLock());
    if (!glfwInit()) return 1;
  }
  // GLFW stays initialised: terminating would unload the GL driver, whose own allocations
  // LeakSanitizer could then no longer attribute (and suppress).
  return RUN_ALL_TESTS();
}
