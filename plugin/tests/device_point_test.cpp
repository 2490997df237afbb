#include <gtest/gtest.h>

#include "media_rig.h"

using namespace nimbra;

namespace {

std::unique_ptr<VideoFrame> numbered(int seq) {
  auto f = std::make_unique<VideoFrame>();
  f->seq = seq;
  return f;
}

TEST(FrameQueues, ASeventhFramePushesOutTheOldest) {
  FrameQueue<VideoFrame> q(kQueueBound);
  for (int i = 1; i <= 7; ++i) q.push(numbered(i));
  EXPECT_EQ(q.size(), 6u);
  for (int i = 2; i <= 7; ++i) EXPECT_EQ(q.take()->seq, i);
  EXPECT_EQ(q.take(), nullptr);
  FrameQueue<VideoFrame> unbounded(0);
  for (int i = 0; i < 100; ++i) unbounded.push(numbered(i));
  EXPECT_EQ(unbounded.size(), 100u);
}

TEST(MediaHead, FrameRecordFromTheHead) {
  mediatest::HeadFields h;
  h.width = 1920;
  h.height = 1080;
  h.timestamp = 0x123456789ull;
  h.flag = 7;  // unknown types count as key frames
  h.fps = 25;
  h.seq = 65535;
  auto bytes = mediatest::withHead(h, {1, 2, 3, 4, 5});
  auto f = videoFrameFromHead(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->frameType, 0);
  EXPECT_EQ(f->width, 1920);
  EXPECT_EQ(f->height, 1080);
  EXPECT_EQ(f->timestamp, 0x123456789ull);
  EXPECT_EQ(f->fps, 25);
  EXPECT_EQ(f->seq, 65535);
  ASSERT_EQ(f->length, 5);
  EXPECT_EQ(f->data()[4], 5);
  // A head that claims more payload than arrived is refused rather than read past the end.
  bytes.pop_back();
  EXPECT_EQ(videoFrameFromHead(bytes.data(), static_cast<uint32_t>(bytes.size())), nullptr);
}

TEST(DevicePointPlay, StartStopAndMuteFollowTheWorkerStates) {
  DevicePoint dp("cam-play");
  dp.videoWorker.setState(kWorkerPaused);
  dp.audioWorker.setState(kWorkerPaused);
  dp.rawVideoQueue.push(numbered(1));
  dp.rawAudioQueue.push(std::make_unique<AudioFrame>());

  dp.video_start_play(true);  // muted: audio untouched
  EXPECT_TRUE(dp.videoPlaying);
  EXPECT_EQ(dp.videoWorkerState(), kWorkerRunning);
  EXPECT_EQ(dp.audioWorkerState(), kWorkerPaused);
  EXPECT_EQ(dp.rawVideoQueue.size(), 0u);
  EXPECT_EQ(dp.rawAudioQueue.size(), 1u);

  dp.rawVideoQueue.push(numbered(2));
  dp.video_start_play(false);  // already playing: nothing changes
  EXPECT_EQ(dp.rawVideoQueue.size(), 1u);
  EXPECT_TRUE(dp.audioMuted);

  dp.video_stop_play();  // muted: audio stays as it was
  EXPECT_EQ(dp.videoWorkerState(), kWorkerPaused);
  EXPECT_EQ(dp.audioWorkerState(), kWorkerPaused);

  dp.setMute(false);
  EXPECT_EQ(dp.audioWorkerState(), kWorkerRunning);
  dp.setMute(true);
  EXPECT_EQ(dp.audioWorkerState(), kWorkerPaused);
  EXPECT_EQ(dp.rawAudioQueue.size(), 0u);

  dp.destroyPlay();
  EXPECT_EQ(dp.videoWorkerState(), kWorkerStopped);
  EXPECT_EQ(dp.audioWorkerState(), kWorkerStopped);
  dp.video_start_play(false);  // resume from stopped does nothing
  EXPECT_EQ(dp.videoWorkerState(), kWorkerStopped);
}

TEST(DevicePointPlay, DevParamsAreKeptInTheMessageOrder) {
  DevicePoint dp("cam-params");
  const uint16_t given[6] = {1, 4, 2, 5, 3, 6};  // values 1..6 passed in the order 1, 4, 2, 5, 3, 6
  dp.setDevParams(given);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dp.devParams[i], i + 1);
}

}  // namespace
