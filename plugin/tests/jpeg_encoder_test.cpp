/*
 * Checks YuvToJpeg by its header bytes at fixed offsets, the exact scan of uniform pictures, the
 * likeness of a decoded picture to its source, and the codes returned for refused calls. Source
 * pictures are planar, full-size luma followed by U and V at half width and height; encode turns
 * them into just the JPEG bytes written. The JPEG holds chroma at full resolution, so the FFmpeg
 * round trip is compared with source chroma repeated over 2x2 pixels.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>
#include <cstring>
#include <vector>

#include "jpeg_encoder.h"

using nimbra::YuvToJpeg;

namespace {

// All three planes get the same value; 128 is JPEG's level shift, so that picture has only zero
// coefficients.
std::vector<uint8_t> uniform(int w, int h, uint8_t value) {
  return std::vector<uint8_t>(static_cast<size_t>(w) * h * 3 / 2, value);
}

// A picture with gradients, edges and flat areas in all three planes.
std::vector<uint8_t> scene(int w, int h) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h * 3 / 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int v = (x * 255) / w;
      if ((x / 16 + y / 16) % 2 == 0 && y > h / 2) v = 255 - v;
      p[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v);
    }
  // For 30x22 the U plane starts at 660 and V at 825, each 15x11 samples; width and height must be
  // even for the planes to fill the buffer exactly.
  uint8_t* u = p.data() + w * h;
  uint8_t* vv = u + (w / 2) * (h / 2);
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x) {
      u[y * (w / 2) + x] = static_cast<uint8_t>(64 + (y * 128) / (h / 2));
      vv[y * (w / 2) + x] = static_cast<uint8_t>(x < w / 4 ? 90 : 180);
    }
  return p;
}

std::vector<uint8_t> encode(const std::vector<uint8_t>& yuv, int w, int h) {
  std::vector<uint8_t> out(12441728);
  uint32_t cap = static_cast<uint32_t>(out.size());
  // cap goes in as the room in out and comes back as the JPEG's length. EXPECT is used because
  // ASSERT cannot stand in a function that returns a value.
  EXPECT_EQ(YuvToJpeg(yuv.data(), static_cast<uint32_t>(yuv.size()), out.data(), &cap, w, h), 0);
  out.resize(cap);
  return out;
}

// A segment takes two marker bytes plus its length field, which gives the offsets: 20 + 69 = 89,
// 89 + 69 = 158, 158 + 19 = 177, then two tables of 33 bytes and two of 183 up to 609, and 14 more
// to the scan at 623.
TEST(JpegEncoder, HeadersFollowTheFixedLayout) {
  const int w = 1920, h = 1080;
  auto jpeg = encode(uniform(w, h, 128), w, h);
  ASSERT_GT(jpeg.size(), 625u);
  const uint8_t head[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01,
                          0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(jpeg.data(), head, sizeof head), 0);
  // Two DQT: luminance at 20, chrominance at 89, values in zig-zag order at quality 75.
  const uint8_t dqt0[] = {0xFF, 0xDB, 0x00, 0x43, 0x00, 8, 6, 6, 7};
  EXPECT_EQ(std::memcmp(&jpeg[20], dqt0, sizeof dqt0), 0);
  const uint8_t dqt1[] = {0xFF, 0xDB, 0x00, 0x43, 0x01, 9, 9, 9, 12};  // 17 18 18 24 at q75
  EXPECT_EQ(std::memcmp(&jpeg[89], dqt1, sizeof dqt1), 0);
  EXPECT_EQ(jpeg[89 + 4 + 64], 50);  // the last chrominance value: 99 -> 50
  // Height comes before width: 0x0438 is 1080 and 0x0780 is 1920. Sampling 0x11 on all three
  // components means chroma is not subsampled.
  const uint8_t sof[] = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x04, 0x38, 0x07, 0x80, 0x03,
                         0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
  EXPECT_EQ(std::memcmp(&jpeg[158], sof, sizeof sof), 0);
  struct { size_t at; uint8_t len; uint8_t id; uint8_t firstCounts[3]; } dht[] = {
      {177, 31, 0x00, {0, 1, 5}}, {210, 31, 0x01, {0, 3, 1}},
      {243, 181, 0x10, {0, 2, 1}}, {426, 181, 0x11, {0, 2, 1}}};
  for (auto& d : dht) {
    EXPECT_EQ(jpeg[d.at], 0xFF);
    EXPECT_EQ(jpeg[d.at + 1], 0xC4);
    EXPECT_EQ(jpeg[d.at + 3], d.len);
    EXPECT_EQ(jpeg[d.at + 4], d.id);
    EXPECT_EQ(std::memcmp(&jpeg[d.at + 5], d.firstCounts, 3), 0);
  }
  // The 16 code-length counts start five bytes into the segment, so this is the last one, the
  // number of 16-bit codes.
  EXPECT_EQ(jpeg[243 + 5 + 15], 0x7D);
  EXPECT_EQ(jpeg[426 + 5 + 15], 0x77);
  const uint8_t sos[] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
  EXPECT_EQ(std::memcmp(&jpeg[609], sos, sizeof sos), 0);
  EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
  EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
}

// Uniform grey: every block is a zero DC difference and an end of block, so one MCU is the 14
// bits 00 1010 | 00 00 | 00 00, and the last byte is padded with ones.
TEST(JpegEncoder, UniformPicturesGiveTheExactScan) {
  // 8x8 is one MCU, 14 bits, and two ones fill the second byte to 0x03. 16x16 is four MCUs, 56
  // bits, exactly seven bytes without padding.
  struct Case { int size; std::vector<uint8_t> scan; } cases[] = {
      {8, {0x28, 0x03}},
      {16, {0x28, 0x00, 0xA0, 0x02, 0x80, 0x0A, 0x00}}};
  for (auto& c : cases) {
    auto jpeg = encode(uniform(c.size, c.size, 128), c.size, c.size);
    ASSERT_EQ(jpeg.size(), 623 + c.scan.size() + 2) << c.size;
    std::vector<uint8_t> scan(jpeg.begin() + 623, jpeg.end() - 2);
    EXPECT_EQ(scan, c.scan) << c.size;
  }
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> y, cb, cr;  // full resolution
};

// A failed decode or a pixel format other than 4:4:4 leaves width and height 0, which the caller's
// size checks catch.
Decoded decodeWithFfmpeg(const std::vector<uint8_t>& jpeg) {
  Decoded d;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
  AVCodecContext* c = avcodec_alloc_context3(codec);
  avcodec_open2(c, codec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  std::vector<uint8_t> padded(jpeg);
  // FFmpeg may read past the end of the data and requires zeroed padding there; pkt->size leaves
  // it out.
  padded.resize(jpeg.size() + AV_INPUT_BUFFER_PADDING_SIZE);
  pkt->data = padded.data();
  pkt->size = static_cast<int>(jpeg.size());
  AVFrame* f = av_frame_alloc();
  if (avcodec_send_packet(c, pkt) >= 0 && avcodec_receive_frame(c, f) >= 0 &&
      (f->format == AV_PIX_FMT_YUVJ444P || f->format == AV_PIX_FMT_YUV444P)) {
    d.width = f->width;
    d.height = f->height;
    for (int plane = 0; plane < 3; ++plane) {
      auto& dst = plane == 0 ? d.y : plane == 1 ? d.cb : d.cr;
      for (int row = 0; row < f->height; ++row)
        dst.insert(dst.end(), f->data[plane] + row * f->linesize[plane],
                   f->data[plane] + row * f->linesize[plane] + f->width);
    }
  }
  av_frame_free(&f);
  av_packet_free(&pkt);
  avcodec_free_context(&c);
  return d;
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double se = 0;
  for (size_t i = 0; i < a.size(); ++i) se += (a[i] - b[i]) * (a[i] - b[i]);
  const double mse = se / static_cast<double>(a.size());
  // Identical planes give 99 instead of a division by zero. The 30 dB asked for below allows a
  // mean squared error of about 65.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(JpegEncoder, DecodesBackCloseToTheSource) {
  for (auto [w, h] : {std::pair{320, 240}, std::pair{30, 22}}) {  // the second is not a multiple of 8
    auto yuv = scene(w, h);
    auto jpeg = encode(yuv, w, h);
    Decoded d = decodeWithFfmpeg(jpeg);
    ASSERT_EQ(d.width, w);
    ASSERT_EQ(d.height, h);
    std::vector<uint8_t> y(yuv.begin(), yuv.begin() + w * h), cb, cr;
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) {
        // Each chroma sample serves a 2x2 block: at width 320, row 5, column 7 takes U sample 2 *
        // 160 + 3 = 323.
        cb.push_back(yuv[w * h + (row / 2) * (w / 2) + col / 2]);
        cr.push_back(yuv[w * h + (w / 2) * (h / 2) + (row / 2) * (w / 2) + col / 2]);
      }
    EXPECT_GE(psnr(y, d.y), 30.0) << w;
    EXPECT_GE(psnr(cb, d.cb), 30.0) << w;
    EXPECT_GE(psnr(cr, d.cr), 30.0) << w;
  }
}

TEST(JpegEncoder, RefusesMissingInputAndTooSmallBuffers) {
  auto yuv = uniform(16, 16, 10);
  std::vector<uint8_t> out(1000);
  // 383 is one byte short of 1.5 bytes a pixel. The next calls get 1000, so that the null pointer
  // is what they are refused for.
  uint32_t cap = 16 * 16 * 3 / 2 - 1;
  EXPECT_EQ(YuvToJpeg(yuv.data(), 0, out.data(), &cap, 16, 16), nimbra::kJpegNoRoom);
  cap = 1000;
  EXPECT_EQ(YuvToJpeg(nullptr, 0, out.data(), &cap, 16, 16), nimbra::kJpegMissingInput);
  EXPECT_EQ(YuvToJpeg(yuv.data(), 0, nullptr, &cap, 16, 16), nimbra::kJpegMissingInput);
  // Room for 1.5 bytes a pixel but not for the headers.
  cap = 384;
  // The headers alone take 623 bytes.
  EXPECT_EQ(YuvToJpeg(yuv.data(), 0, out.data(), &cap, 16, 16), nimbra::kJpegNoRoom);
}

}  // namespace
