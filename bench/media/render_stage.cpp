// The render stage of a camera's video path: plane upload, draw and read-back into the texture
// buffer by the plug-in's GL player, for one decoded picture drawn over and over. Prints the
// seconds per frame.
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "QV_VideoCodec.h"
#include "device_point.h"
#include "stream_file.h"

namespace {

class NullRegistrar : public nimbra::TextureRegistrar {
 public:
  int64_t registerTexture(std::function<const nimbra::PixelBufferDesc*(size_t, size_t)>) override { return 1; }
  void markFrameAvailable(int64_t) override {}
  void unregisterTexture(int64_t, std::function<void()> done) override { done(); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s stream.h264 frames\n", argv[0]);
    return 2;
  }
  StreamFile s = readStreamFile(argv[1]);
  const int frames = std::atoi(argv[2]);
  std::vector<uint8_t> picture(nimbra::kDecodeBufferSize);
  QVVideoDecoder* dec = nullptr;
  QVVideo_CreateDecoder(s.codec == 3 ? QVVIDEO_CODEC_H265 : QVVIDEO_CODEC_H264, &dec);
  uint32_t len = static_cast<uint32_t>(picture.size());
  int32_t w = s.width, h = s.height;
  if (QVVideo_Decode(dec, s.units[0].data.data(), 0, static_cast<int32_t>(s.units[0].data.size()),
                     picture.data(), 0, &len, &w, &h) <= 0)
    return 1;
  QVVideo_DestroyDecoder(&dec);

  glfwInit();
  NullRegistrar registrar;
  nimbra::OpenGLPlayer player;
  player.registerTexture(&registrar);
  if (player.init() != 0) return 1;
  for (int i = 0; i < 5; ++i) player.renderFrame(picture.data(), w, h);
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) player.renderFrame(picture.data(), w, h);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  player.deInit();
  glfwTerminate();
  std::printf("%.6f\n", secs / frames);
  return 0;
}
