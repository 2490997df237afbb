/*
 * Encodes generated pictures, runs them through the QVVideo decoder functions and checks return
 * codes, reported sizes and pixel values. The parameterised test decodes twelve-frame clips for
 * four codec and layout pairs, while the VideoDecodeLimits tests cover a short output buffer, an
 * oversized picture, bad arguments and random bytes. Decoder state lives in a handle that is
 * created before the first decode and destroyed by address at the end. The length argument goes in
 * as the buffer capacity and comes back as the bytes written, so a loop has to set it again before
 * each decode.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "QV_VideoCodec.h"
#include "test_streams.h"

using testsupport::encodeVideo;
using testsupport::twoBandPicture;

namespace {

// The encoder must produce the bitstream type that codec selects in the decoder, since nothing
// here checks the pairing. pixelFormat is the layout the encoder is fed, given as an FFmpeg format
// name.
struct Case {
  const char* encoder;
  uint8_t codec;
  const char* pixelFormat;
};

class VideoDecode : public ::testing::TestWithParam<Case> {};

// Mean of a rectangle of one plane.
double mean(const uint8_t* plane, int stride, int x0, int y0, int w, int h) {
  double sum = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) sum += plane[y * stride + x];
  return sum / (w * h);
}

TEST_P(VideoDecode, EveryFrameGivesItsPictureAsI420) {
  const Case c = GetParam();
  const int w = 320, h = 240, count = 12;
  // Twelve pictures with a key frame every five put key frames at 0, 5 and 10, so the predicted
  // frames between them are decoded too.
  auto frames = encodeVideo(c.encoder, w, h, count, 5, [&](int) {
    return twoBandPicture(w, h, 200, 90, 160, 60, 170, 100);
  }, 25, c.pixelFormat);
  ASSERT_EQ(frames.size(), static_cast<size_t>(count));

  QVVideoDecoder* dec = nullptr;
  ASSERT_EQ(QVVideo_CreateDecoder(c.codec, &dec), 0);
  ASSERT_NE(dec, nullptr);
  std::vector<uint8_t> out(QVVIDEO_MAX_OUTPUT);
  for (size_t i = 0; i < frames.size(); ++i) {
    uint32_t len = static_cast<uint32_t>(out.size());
    int32_t pw = 1, ph = 1;  // the announced size is only a hint
    int rc = QVVideo_Decode(dec, frames[i].data.data(), 0, static_cast<int32_t>(frames[i].data.size()),
                            out.data(), 0, &len, &pw, &ph);
    // Low delay: the picture of each frame comes out with that frame.
    ASSERT_EQ(rc, 1) << "frame " << i;
    ASSERT_EQ(len, static_cast<uint32_t>(w * h * 3 / 2));
    ASSERT_EQ(pw, w);
    ASSERT_EQ(ph, h);
    const uint8_t* Y = out.data();
    const uint8_t* U = Y + w * h;
    const uint8_t* V = U + (w / 2) * (h / 2);
    // The rectangles stay 8 luma or 4 chroma samples away from the picture edges and the band
    // border, where coding can mix values. For luma, rows 8 to 111 lie inside the top band, which
    // ends at row 119. The tolerance of 3 absorbs quantisation loss.
    EXPECT_NEAR(mean(Y, w, 8, 8, w - 16, h / 2 - 16), 200, 3);
    EXPECT_NEAR(mean(Y, w, 8, h / 2 + 8, w - 16, h / 2 - 16), 60, 3);
    EXPECT_NEAR(mean(U, w / 2, 4, 4, w / 2 - 8, h / 4 - 8), 90, 3);
    EXPECT_NEAR(mean(U, w / 2, 4, h / 4 + 4, w / 2 - 8, h / 4 - 8), 170, 3);
    EXPECT_NEAR(mean(V, w / 2, 4, 4, w / 2 - 8, h / 4 - 8), 160, 3);
    EXPECT_NEAR(mean(V, w / 2, 4, h / 4 + 4, w / 2 - 8, h / 4 - 8), 100, 3);
  }
  EXPECT_EQ(QVVideo_DestroyDecoder(&dec), 0);
  EXPECT_EQ(dec, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Codecs, VideoDecode,
                         ::testing::Values(Case{"libx264", QVVIDEO_CODEC_H264, "yuv420p"},
                                           Case{"libx265", QVVIDEO_CODEC_H265, "yuv420p"},
                                           // other layouts are converted to I420
                                           Case{"libx264", QVVIDEO_CODEC_H264, "yuv422p"},
                                           Case{"libx265", QVVIDEO_CODEC_H265, "yuv444p"}));

TEST(VideoDecodeLimits, PictureLargerThanTheBufferIsRefusedAndNothingWritten) {
  const int w = 64, h = 64;
  auto frames = encodeVideo("libx264", w, h, 1, 1, [&](int) { return twoBandPicture(w, h, 1, 2, 3, 4, 5, 6); });
  QVVideoDecoder* dec = nullptr;
  ASSERT_EQ(QVVideo_CreateDecoder(QVVIDEO_CODEC_H264, &dec), 0);
  std::vector<uint8_t> out(w * h * 3 / 2 + 64, 0xAB);
  // The declared capacity is 4096 bytes while the picture needs 6144. The vector itself holds
  // 6208, so a write past the declared size would still land in memory that the 0xAB check below
  // inspects.
  uint32_t len = w * h;  // too small for the picture
  int32_t pw = w, ph = h;
  EXPECT_EQ(QVVideo_Decode(dec, frames[0].data.data(), 0, static_cast<int32_t>(frames[0].data.size()),
                           out.data(), 0, &len, &pw, &ph),
            QV_CODEC_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(len, 0u);
  for (uint8_t b : out) ASSERT_EQ(b, 0xAB);
  QVVideo_DestroyDecoder(&dec);
}

TEST(VideoDecodeLimits, PicturesBeyond4KAreNotDecoded) {
  const int w = 3840, h = 2176;  // 3840 x 2160 is the most a decoder takes
  auto frames = encodeVideo("libx264", w, h, 1, 1, [&](int) { return twoBandPicture(w, h, 1, 2, 3, 4, 5, 6); });
  QVVideoDecoder* dec = nullptr;
  ASSERT_EQ(QVVideo_CreateDecoder(QVVIDEO_CODEC_H264, &dec), 0);
  // Two bytes per pixel exceed the 1.5 that I420 needs, so a short buffer cannot be the reason for
  // the refusal.
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 2);
  uint32_t len = static_cast<uint32_t>(out.size());
  int32_t pw = 0, ph = 0;
  EXPECT_LE(QVVideo_Decode(dec, frames[0].data.data(), 0, static_cast<int32_t>(frames[0].data.size()),
                           out.data(), 0, &len, &pw, &ph),
            0);
  EXPECT_EQ(len, 0u);
  QVVideo_DestroyDecoder(&dec);
}

TEST(VideoDecodeLimits, BadArgumentsAndGarbage) {
  // The non-null start value lets the test show that a failed create overwrites the handle with
  // null.
  QVVideoDecoder* dec = reinterpret_cast<QVVideoDecoder*>(0x1);
  EXPECT_EQ(QVVideo_CreateDecoder(7, &dec), QV_CODEC_ERR_UNSUPPORTED);
  EXPECT_EQ(dec, nullptr);
  EXPECT_EQ(QVVideo_CreateDecoder(QVVIDEO_CODEC_H264, nullptr), QV_CODEC_ERR_ARG);
  ASSERT_EQ(QVVideo_CreateDecoder(QVVIDEO_CODEC_H265, &dec), 0);
  std::vector<uint8_t> garbage(5000);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(std::rand());
  std::vector<uint8_t> out(1 << 20);
  uint32_t len = static_cast<uint32_t>(out.size());
  int32_t pw = 0, ph = 0;
  EXPECT_LE(QVVideo_Decode(dec, garbage.data(), 0, static_cast<int32_t>(garbage.size()), out.data(), 0,
                           &len, &pw, &ph),
            0);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(QVVideo_Decode(dec, nullptr, 0, 10, out.data(), 0, &len, &pw, &ph), QV_CODEC_ERR_ARG);
  QVVideo_DestroyDecoder(&dec);
  EXPECT_EQ(QVVideo_DestroyDecoder(&dec), 0);  // a null handle is fine
}

}  // namespace
