// The decode stage of a camera's video path, timed over a whole stream on one thread: what the
// decode thread does per frame (decode into its output buffer, copy the picture into its
// record). Prints the seconds taken.
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>

#include "QV_VideoCodec.h"
#include "device_point.h"
#include "stream_file.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s stream.h264 [repeat]\n", argv[0]);
    return 2;
  }
  StreamFile s = readStreamFile(argv[1]);
  const int repeat = argc > 2 ? std::atoi(argv[2]) : 1;
  auto pool = nimbra::PicturePool::create(nimbra::kDecodeBufferSize, 2);
  nimbra::PictureBuffer out = pool->take();
  double best = 1e9;
  int pictures = 0;
  for (int r = 0; r < repeat; ++r) {
    QVVideoDecoder* dec = nullptr;
    QVVideo_CreateDecoder(s.codec == 3 ? QVVIDEO_CODEC_H265 : QVVIDEO_CODEC_H264, &dec);
    pictures = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (const AccessUnit& u : s.units) {
      uint32_t len = nimbra::kDecodeBufferSize;
      int32_t w = s.width, h = s.height;
      if (QVVideo_Decode(dec, u.data.data(), 0, static_cast<int32_t>(u.data.size()), out.get(), 0, &len,
                         &w, &h) > 0) {
        // As the decode thread does: the picture takes the buffer, the thread the next one from
        // the run's pool (this one comes back when the picture goes at the end of the block).
        auto picture = std::make_unique<nimbra::DecodedFrame>();
        nimbra::PictureBuffer next = pool->take();
        picture->bytes = nimbra::FrameBytes::adopt(std::move(out), len);
        out = std::move(next);
        ++pictures;
      }
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, secs);
    QVVideo_DestroyDecoder(&dec);
  }
  std::printf("%.4f %d\n", best, pictures);
  return 0;
}
