/*
 * Checks the audio decoder through its C interface: AAC and A-law input, 16-bit and 8-bit output,
 * and refused arguments. The decoding tests make a synthetic tone, create a decoder, decode into a
 * large buffer and compare the samples with the tone's level or its sine formula. The length
 * argument carries the buffer's capacity in and the bytes written out, so it is set again before
 * each decode.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "QV_AudioCodec.h"
#include "test_streams.h"

namespace {

// Squares are summed as doubles, which keeps them from overflowing an integer; n must not be 0.
double rms(const int16_t* s, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(n));
}

TEST(AudioDecode, AacAdtsFramesGive1024MonoSamplesEach) {
  auto frames = testsupport::encodeAacAdts(8000, 1, 12);
  ASSERT_EQ(frames.size(), 12u);
  QVAudioDecoder* dec = nullptr;
  ASSERT_EQ(QVAudio_CreateDecoder(QVAUDIO_CODEC_AAC, 8000, 1, &dec), 0);
  std::vector<uint8_t> out(2048000);
  std::vector<int16_t> all;
  for (auto& f : frames) {
    uint32_t len = static_cast<uint32_t>(out.size());
    int rc = QVAudio_Decode(dec, f.data(), static_cast<uint32_t>(f.size()), out.data(), &len);
    ASSERT_GE(rc, 0);
    ASSERT_EQ(static_cast<uint32_t>(rc), len);
    // A frame may yield no output yet, but one that does must give a whole 1024 samples of 2
    // bytes, 2048 in all.
    if (len > 0) {
      EXPECT_EQ(len, 2048u);
      const auto* s = reinterpret_cast<const int16_t*>(out.data());
      all.insert(all.end(), s, s + len / 2);
    }
  }
  // Lets up to four of the twelve frames come out empty, and leaves at least 4096 samples after
  // the first 4096 are dropped below as settling time.
  ASSERT_GE(all.size(), 8u * 1024);
  // A 0.3-amplitude tone: its RMS is about 0.3 / sqrt(2) of full scale once the encoder settled.
  EXPECT_NEAR(rms(all.data() + 4096, all.size() - 4096), 0.3 / std::sqrt(2.0) * 32767, 1500);
  QVAudio_DestroyDecoder(&dec);
}

TEST(AudioDecode, G711aBytesBecomeOneSampleEach) {
  auto alaw = testsupport::encodeAlaw(8000, 320);
  ASSERT_EQ(alaw.size(), 320u);
  QVAudioDecoder* dec = nullptr;
  ASSERT_EQ(QVAudio_CreateDecoder(QVAUDIO_CODEC_G711A, 8000, 1, &dec), 0);
  std::vector<uint8_t> out(2048000);
  uint32_t len = static_cast<uint32_t>(out.size());
  ASSERT_EQ(QVAudio_Decode(dec, alaw.data(), 320, out.data(), &len), 640);
  ASSERT_EQ(len, 640u);
  const auto* s = reinterpret_cast<const int16_t*>(out.data());
  for (int k = 0; k < 320; ++k) {
    const double expected = 8000 * std::sin(2 * M_PI * 440.0 * k / 8000);
    ASSERT_NEAR(s[k], expected, 8000 * 0.04 + 16) << k;  // A-law keeps about 5 bits of mantissa
  }
  // Output that does not fit is refused, not truncated.
  len = 100;
  // The 320 samples need 640 bytes against a capacity of 100; the refusal must also report a
  // length of 0.
  EXPECT_EQ(QVAudio_Decode(dec, alaw.data(), 320, out.data(), &len), QV_CODEC_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(len, 0u);
  QVAudio_DestroyDecoder(&dec);
}

TEST(AudioDecode, EightBitOutputIsSignedAndHalfTheBytes) {
  auto alaw = testsupport::encodeAlaw(8000, 320);
  QVAudioDecoder* dec = nullptr;
  ASSERT_EQ(QVAudio_CreateDecoder(QVAUDIO_CODEC_G711A, 8000, 1, &dec), 0);
  // An unsupported bit depth is refused, and the decoder must still accept 8 afterwards.
  EXPECT_EQ(QVAudio_SetOutputFormat(dec, 12), QV_CODEC_ERR_ARG);
  ASSERT_EQ(QVAudio_SetOutputFormat(dec, 8), 0);
  std::vector<uint8_t> out(2048000);
  uint32_t len = static_cast<uint32_t>(out.size());
  ASSERT_EQ(QVAudio_Decode(dec, alaw.data(), 320, out.data(), &len), 320);
  const auto* s = reinterpret_cast<const int8_t*>(out.data());
  for (int k = 0; k < 320; ++k) {
    // Going from 16 to 8 bits divides by 256, so the peak of 8000 becomes 31.25.
    const double expected = 8000.0 / 256 * std::sin(2 * M_PI * 440.0 * k / 8000);
    ASSERT_NEAR(s[k], expected, 2.5) << k;  // signed: silence is 0, not 128
  }
  QVAudio_DestroyDecoder(&dec);
}

TEST(AudioDecode, BadArguments) {
  QVAudioDecoder* dec = nullptr;
  EXPECT_EQ(QVAudio_CreateDecoder(9, 8000, 1, &dec), QV_CODEC_ERR_UNSUPPORTED);
  EXPECT_EQ(QVAudio_CreateDecoder(QVAUDIO_CODEC_AAC, 0, 1, &dec), QV_CODEC_ERR_ARG);
  EXPECT_EQ(QVAudio_CreateDecoder(QVAUDIO_CODEC_AAC, 8000, 0, &dec), QV_CODEC_ERR_ARG);
  // None of the failed creations may leave a handle behind.
  EXPECT_EQ(dec, nullptr);
  // Destroying a null handle counts as success.
  EXPECT_EQ(QVAudio_DestroyDecoder(&dec), 0);
}

}  // namespace
