#include <gtest/gtest.h>

#include "audio_rig.h"

using namespace nimbra;
using mediatest::waitUntil;

namespace {

std::vector<uint8_t> header(uint32_t payload, int32_t rate, int32_t channels) {
  std::vector<uint8_t> h(kAdtsHeaderSize);
  adtsHeader(h.data(), payload, rate, channels);
  return h;
}

TEST(AdtsHeader, DefaultsGiveTheFixedBytesAndValidValuesTheCamerasFormat) {
  struct Case {
    uint32_t payload;
    int32_t rate, channels;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {100, 8000, 1, {0xFF, 0xF9, 0x6C, 0x40, 0x0D, 0x7F, 0xFC}},
      {100, 12345, 0, {0xFF, 0xF9, 0x6C, 0x40, 0x0D, 0x7F, 0xFC}},  // not AAC values: the defaults
      {100, 16000, 2, {0xFF, 0xF9, 0x60, 0x80, 0x0D, 0x7F, 0xFC}},
      {100, 48000, 6, {0xFF, 0xF9, 0x4D, 0x80, 0x0D, 0x7F, 0xFC}},
      {8184, 8000, 1, {0xFF, 0xF9, 0x6C, 0x43, 0xFF, 0xFF, 0xFC}},  // the longest frame length
  };
  for (const auto& c : cases) EXPECT_EQ(header(c.payload, c.rate, c.channels), c.bytes) << c.rate;
}

TEST(LagRule, BlocksMoreThan200msBehindThePictureAreDropped) {
  EXPECT_FALSE(lagsBehindPicture(1000, 1200));
  EXPECT_TRUE(lagsBehindPicture(1000, 1201));
  EXPECT_FALSE(lagsBehindPicture(1000, 0));  // no picture yet
  EXPECT_FALSE(lagsBehindPicture(5000, 1000));  // early sound plays at once
}

// One camera's audio decode thread, run alone; the test collects its PCM and record copies.
class DecodeRig {
 public:
  DecodeRig() {
    dp.videoPlaying = true;
    dp.recording = true;  // every frame handled leaves a record copy: the test counts them
    dp.audioWorker.start([this] { audioDecodeThread(dp); }, nullptr);
    waitUntil([this] { return dp.audioWorkerState() == kWorkerRunning; });
  }
  void feed(int32_t kind, uint64_t ts, const std::vector<uint8_t>& bytes) {
    waitUntil([&] {
      drain();
      return dp.rawAudioQueue.size() < 4;
    });
    mediatest::receiveAudio(dp, kind, ts, bytes);
  }
  // Waits until `n` record copies were made (every frame before them is then handled).
  bool copies(size_t n) {
    return waitUntil([&] {
      drain();
      return records.size() >= n && dp.rawAudioQueue.size() == 0;
    });
  }
  void drain() {
    while (auto p = dp.pcmQueue.take()) pcm.push_back(std::move(p));
    while (auto r = dp.recordAudioQueue.take()) records.push_back(std::move(r));
  }

  DevicePoint dp{"cam-audio"};
  std::vector<std::unique_ptr<PcmFrame>> pcm;
  std::vector<std::unique_ptr<AudioFrame>> records;
};

TEST(AudioDecodeThread, AacGetsItsAdtsHeaderForDecodingAndRecording) {
  auto payloads = mediatest::aacPayloads(8000, 1, 6);
  DecodeRig rig;
  for (size_t i = 0; i < payloads.size(); ++i) rig.feed(kAudioKindAac, 1000 + i * 128, payloads[i]);
  ASSERT_TRUE(rig.copies(payloads.size()));
  ASSERT_EQ(rig.records.size(), payloads.size());
  for (size_t i = 0; i < payloads.size(); ++i) {
    const AudioFrame& r = *rig.records[i];
    EXPECT_EQ(r.kind, kAudioKindAac);
    EXPECT_EQ(r.timestamp, 1000 + i * 128);
    ASSERT_EQ(r.size, payloads[i].size() + 7);
    EXPECT_EQ(std::vector<uint8_t>(r.data(), r.data() + 7), header(static_cast<uint32_t>(payloads[i].size()), 8000, 1));
    EXPECT_EQ(std::vector<uint8_t>(r.data() + 7, r.data() + r.size), payloads[i]);
  }
  ASSERT_GE(rig.pcm.size(), payloads.size() - 1);
  for (auto& p : rig.pcm) EXPECT_EQ(p->length, 2048u);  // 1024 signed 16-bit mono samples
}

TEST(AudioDecodeThread, EightBitCamerasGetEightBitPcm) {
  auto payloads = mediatest::aacPayloads(8000, 1, 4);
  DecodeRig rig;
  rig.dp.bitsPerSample = 8;
  for (auto& p : payloads) rig.feed(kAudioKindAac, 1, p);
  ASSERT_TRUE(rig.copies(payloads.size()));
  ASSERT_FALSE(rig.pcm.empty());
  for (auto& p : rig.pcm) EXPECT_EQ(p->length, 1024u);
}

TEST(AudioDecodeThread, G711aDecodesItsPayloadAndRecordsAllButItsLastEightBytes) {
  auto alaw = testsupport::encodeAlaw(8000, 320);
  auto frame = mediatest::g711aFrame(alaw, 7);
  ASSERT_EQ(frame.size(), 368u);
  // Too short to leave anything for the record copy (its length would be negative); decoded.
  auto tiny = mediatest::g711aFrame({0xD5, 0xD5, 0xD5}, 6);
  // A head that claims more than the frame holds is read only as far as the frame goes.
  auto liar = mediatest::g711aFrame(alaw, 8);
  const int32_t claimed = 4000;
  std::memcpy(liar.data() + 12, &claimed, 4);

  DecodeRig rig;
  rig.dp.audioCodec = E_CODECID_AUDIO_G711A;
  rig.feed(kAudioKindG711a, 6, tiny);
  rig.feed(kAudioKindG711a, 7, frame);
  rig.feed(kAudioKindG711a, 8, liar);
  ASSERT_TRUE(rig.copies(2));
  ASSERT_EQ(rig.records.size(), 2u);
  EXPECT_EQ(rig.records[0]->timestamp, 7u);
  ASSERT_EQ(rig.records[0]->size, 312u);  // 368 received - 56
  EXPECT_EQ(std::vector<uint8_t>(rig.records[0]->data(), rig.records[0]->data() + 312),
            std::vector<uint8_t>(alaw.begin(), alaw.begin() + 312));
  EXPECT_EQ(rig.records[1]->size, 312u);
  std::vector<uint32_t> lengths;
  for (auto& p : rig.pcm) lengths.push_back(p->length);
  EXPECT_EQ(lengths, (std::vector<uint32_t>{6, 640, 640}));
}

// The decoder follows each frame's kind: AAC frames still queued when the camera switched to
// G.711A are decoded as AAC, not as A-law noise.
TEST(AudioDecodeThread, FramesQueuedBeforeACodecSwitchDecodeAsWhatTheyAre) {
  auto payloads = mediatest::aacPayloads(8000, 1, 4);
  auto alaw = testsupport::encodeAlaw(8000, 160);
  DecodeRig rig;
  rig.dp.audioCodec = E_CODECID_AUDIO_G711A;  // the media callback has already seen G.711A
  for (auto& p : payloads) rig.feed(kAudioKindAac, 1, p);
  rig.feed(kAudioKindG711a, 2, mediatest::g711aFrame(alaw, 2));
  ASSERT_TRUE(rig.copies(payloads.size() + 1));
  ASSERT_GE(rig.pcm.size(), payloads.size());
  for (size_t i = 0; i + 1 < rig.pcm.size(); ++i) EXPECT_EQ(rig.pcm[i]->length, 2048u) << i;
  EXPECT_EQ(rig.pcm.back()->length, 320u);
  EXPECT_EQ(rig.records.back()->kind, kAudioKindG711a);
}

}  // namespace
