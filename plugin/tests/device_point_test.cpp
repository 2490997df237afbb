#include <gtest/gtest.h>

#include "audio_rig.h"
#include "media_rig.h"

using namespace nimbra;

namespace {

std::unique_ptr<VideoFrame> numbered(int seq) {
  auto f = std::make_unique<VideoFrame>();
  f->seq = seq;
  return f;
}

std::unique_ptr<VideoFrame> framed(int seq, bool key) {
  auto f = numbered(seq);
  f->frameType = key ? 0 : 1;
  return f;
}

std::vector<int> drain(FrameQueue<VideoFrame>& q) {
  std::vector<int> out;
  while (auto f = q.take()) out.push_back(f->seq);
  return out;
}

TEST(FrameQueues, ASeventhRecordPushesOutTheOldest) {
  FrameQueue<DecodedFrame> pictures(kQueueBound);
  for (uint64_t i = 1; i <= 7; ++i) {
    auto p = std::make_unique<DecodedFrame>();
    p->timestamp = i;
    pictures.push(std::move(p));
  }
  EXPECT_EQ(pictures.size(), 6u);
  for (uint64_t i = 2; i <= 7; ++i) EXPECT_EQ(pictures.take()->timestamp, i);
  EXPECT_EQ(pictures.take(), nullptr);
  FrameQueue<VideoFrame> unbounded(0);
  for (int i = 0; i < 100; ++i) unbounded.push(framed(i, i % 50 == 0));
  EXPECT_EQ(unbounded.size(), 100u);
}

// A full queue of encoded video never leaves a frame without the key frame it refers back to.
TEST(FrameQueues, AFullVideoQueueKeepsEveryFrameDecodable) {
  struct Case {
    const char* what;
    std::vector<bool> keys;  // frames pushed (seq 1, 2, ...): key frame or not
    std::vector<int> kept;
  };
  const std::vector<Case> cases = {
      // One group longer than the bound: the key frame stays, the frames after the bound are refused.
      {"one long group", {true, false, false, false, false, false, false, false}, {1, 2, 3, 4, 5, 6}},
      // A later key frame in the queue: the oldest group goes as a whole.
      {"two groups", {true, false, false, true, false, false, false}, {4, 5, 6, 7}},
      // A key frame arriving at a full queue of a single group replaces it.
      {"new key frame", {true, false, false, false, false, false, true, false}, {7, 8}},
      // The decoder took the key frame already: the rest of its group keeps its order, nothing
      // after a refused frame is taken before the next key frame.
      {"tail of a group", {false, false, false, false, false, false, false, false}, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    FrameQueue<VideoFrame> q(kQueueBound);
    for (size_t i = 0; i < c.keys.size(); ++i) q.push(framed(static_cast<int>(i + 1), c.keys[i]));
    EXPECT_EQ(drain(q), c.kept) << c.what;
  }
  // Refused frames are followed by refusal until a key frame, even once there is room again.
  FrameQueue<VideoFrame> q(kQueueBound);
  for (int i = 1; i <= 6; ++i) q.push(framed(i, i == 1));
  EXPECT_FALSE(q.push(framed(7, false)));
  EXPECT_EQ(drain(q).size(), 6u);
  EXPECT_FALSE(q.push(framed(8, false)));
  EXPECT_TRUE(q.push(framed(9, true)));
  EXPECT_TRUE(q.push(framed(10, false)));
  EXPECT_EQ(drain(q), (std::vector<int>{9, 10}));
  // Emptying the queue starts afresh.
  for (int i = 1; i <= 7; ++i) q.push(framed(i, false));
  q.clear();
  EXPECT_TRUE(q.push(framed(8, false)));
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

// The video of a camera as a run of received frames, the first a key frame.
void feedVideo(DevicePoint& dp, int count, uint64_t firstTimestamp) {
  static const auto frames = testsupport::encodeVideo("libx264", 320, 240, 4, 4, [](int i) {
    return testsupport::twoBandPicture(320, 240, static_cast<uint8_t>(60 + i), 120, 140, 200, 110, 150);
  });
  for (int i = 0; i < count; ++i) {
    mediatest::HeadFields h;
    h.width = 320;
    h.height = 240;
    h.seq = static_cast<uint16_t>(i + 1);
    h.flag = frames[i % frames.size()].key ? 0 : 1;
    h.timestamp = firstTimestamp + static_cast<uint64_t>(i) * 40;
    mediatest::receiveVideo(dp, h, frames[i % frames.size()].data);
  }
}

// Pictures reach the render thread (which publishes each picture's timestamp).
bool picturesFlow(DevicePoint& dp, uint64_t firstTimestamp) {
  feedVideo(dp, 4, firstTimestamp);
  return mediatest::waitUntil([&] { return dp.lastVideoTimestamp >= firstTimestamp; });
}

TEST(DevicePointPlay, VideoStartedBeforeOrAfterThePreparationPlays) {
  // The client's order: prepared, then started.
  DevicePoint after("cam-start-after");
  after.preparePlay(nullptr);
  after.video_start_play(true);
  EXPECT_EQ(after.videoWorkerState(), kWorkerRunning);
  EXPECT_TRUE(picturesFlow(after, 1000));
  // Stopped and started again within the same preparation: the same threads go on.
  after.video_stop_play();
  after.video_start_play(true);
  EXPECT_TRUE(picturesFlow(after, 2000));
  after.shutdown();

  // Started first (a start that overtook the preparation): the preparation finds the video
  // playing and its fresh worker runs at once.
  DevicePoint before("cam-start-before");
  before.video_start_play(true);
  EXPECT_EQ(before.videoWorkerState(), kWorkerStopped);
  before.preparePlay(nullptr);
  EXPECT_EQ(before.videoWorkerState(), kWorkerRunning);
  EXPECT_TRUE(picturesFlow(before, 1000));
  before.shutdown();
}

// Sound of an earlier play that arrives while the video is stopped is dropped, and the threads
// that dropped it are there for the sound of the next start.
TEST(DevicePointPlay, SoundBeforeTheVideoStartsLeavesTheAudioThreadsRunning) {
  DevicePoint dp("cam-sound-early");
  dp.preparePlay(nullptr);
  ASSERT_TRUE(mediatest::waitUntil([&] { return dp.audioWorkerState() == kWorkerRunning; }));
  const auto payloads = mediatest::aacPayloads(8000, 1, 1);
  ASSERT_TRUE(mediatest::receiveAudio(dp, kAudioKindAac, 10, payloads[0]));
  ASSERT_TRUE(mediatest::waitUntil([&] { return dp.rawAudioQueue.empty(); }));
  EXPECT_TRUE(dp.pcmQueue.empty()) << "sound while the video does not play is not decoded";

  dp.video_start_play(false);
  EXPECT_EQ(dp.audioWorkerState(), kWorkerRunning);
  // Frames that do not decode: the decode thread takes them, and no sound device is opened here.
  for (uint64_t i = 1; i < 4; ++i)
    ASSERT_TRUE(mediatest::receiveAudio(dp, kAudioKindAac, 10 + i * 128, {0x21, 0x10, 0x05}));
  EXPECT_TRUE(mediatest::waitUntil([&] { return dp.rawAudioQueue.empty(); }))
      << "the audio decode thread ended while its worker still ran";
  dp.shutdown();
}

// Pictures are drawn at the size of the 16:9 box the view shows them in, never above 1280x720.
TEST(RenderOutput, SizeFollowsTheViewsBox) {
  struct Case {
    size_t viewW, viewH;
    int w, h;
  };
  const Case cases[] = {
      {0, 0, 1280, 720},       // no size named: the full output
      {1920, 1080, 1280, 720}, // larger views get the full output, the view scales it
      {640, 480, 640, 360},    // a quad slot: its width, 9/16 of it high
      {640, 300, 532, 300},    // a wide slot: its height, 16/9 of it wide (even)
      {1280, 720, 1280, 720},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    outputSizeFor(c.viewW, c.viewH, &w, &h);
    EXPECT_EQ(w, c.w) << c.viewW << "x" << c.viewH;
    EXPECT_EQ(h, c.h) << c.viewW << "x" << c.viewH;
  }
}

TEST(DevicePointPlay, DevParamsAreKeptInTheMessageOrder) {
  DevicePoint dp("cam-params");
  const uint16_t given[6] = {1, 4, 2, 5, 3, 6};  // values 1..6 passed in the order 1, 4, 2, 5, 3, 6
  dp.setDevParams(given);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dp.devParams[i], i + 1);
}

}  // namespace
