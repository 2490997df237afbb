#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <thread>

#include "media_rig.h"

namespace fs = std::filesystem;
using mediatest::HeadFields;
using namespace nimbra;

namespace {

// Runs one camera's decode thread alone and collects the pictures it queues.
class DecodeRig {
 public:
  DecodeRig() {
    dp.videoPlaying = true;
    dp.videoWorker.setState(kWorkerRunning);
    thread_ = std::thread([this] { videoDecodeThread(dp); });
  }
  ~DecodeRig() {
    dp.videoWorker.setState(kWorkerStopped);
    thread_.join();
  }

  void feed(const testsupport::EncodedFrame& f, HeadFields h) {
    mediatest::waitUntil([&] {
      drain();
      return dp.rawVideoQueue.size() < 4;
    });
    mediatest::receiveVideo(dp, h, f.data);
  }
  // Feeds a key frame with its own timestamp and waits until its picture came out: every
  // frame fed before it has then been handled.
  bool settle(const testsupport::EncodedFrame& key, HeadFields h) {
    h.flag = 0;
    feed(key, h);
    return mediatest::waitUntil([&] {
      drain();
      for (auto& p : pictures)
        if (p->timestamp == h.timestamp) return true;
      return false;
    });
  }
  void drain() {
    while (auto p = dp.decodedVideoQueue.take()) pictures.push_back(std::move(p));
  }
  std::vector<uint64_t> timestamps() const {
    std::vector<uint64_t> out;
    for (auto& p : pictures) out.push_back(p->timestamp);
    return out;
  }

  DevicePoint dp{"cam-decode"};
  std::vector<std::unique_ptr<DecodedFrame>> pictures;

 private:
  std::thread thread_;
};

std::vector<testsupport::EncodedFrame> stream(const char* encoder, int w, int h, int count, int gop) {
  return testsupport::encodeVideo(encoder, w, h, count, gop, [&](int i) {
    return testsupport::twoBandPicture(w, h, static_cast<uint8_t>(40 + i), 100, 150, 200, 120, 130);
  });
}

HeadFields head(uint16_t seq, uint8_t flag, uint64_t ts, int w = 320, int h = 240,
                uint16_t codec = E_CODECID_VIDEO_H264) {
  HeadFields f;
  f.seq = seq;
  f.flag = flag;
  f.timestamp = ts;
  f.width = static_cast<uint16_t>(w);
  f.height = static_cast<uint16_t>(h);
  f.codec = codec;
  return f;
}

TEST(VideoDecodeThread, GapRuleDropsUntilAKeyFrame) {
  auto s = stream("libx264", 320, 240, 6, 4);  // key frames at 0 and 4
  ASSERT_TRUE(s[0].key && s[4].key && !s[2].key);
  DecodeRig rig;
  rig.feed(s[0], head(10, 0, 100));
  rig.feed(s[1], head(11, 1, 101));
  rig.feed(s[2], head(13, 1, 102));  // 12 lost: dropped
  rig.feed(s[3], head(14, 1, 103));  // still dropped (lastSeq stays 11)
  rig.feed(s[4], head(20, 0, 104));  // a key frame starts again
  rig.feed(s[5], head(21, 1, 105));
  ASSERT_TRUE(rig.settle(s[0], head(500, 0, 999)));
  EXPECT_EQ(rig.timestamps(), (std::vector<uint64_t>{100, 101, 104, 105, 999}));
}

TEST(VideoDecodeThread, SequenceZeroIsNeverAGap) {
  auto s = stream("libx264", 320, 240, 4, 100);
  DecodeRig rig;
  rig.feed(s[0], head(5, 0, 1));
  rig.feed(s[1], head(0, 1, 2));
  rig.feed(s[2], head(9, 1, 3));  // after seq 0 any number is accepted
  rig.feed(s[3], head(10, 1, 4));
  ASSERT_TRUE(rig.settle(s[0], head(11, 0, 999)));
  EXPECT_EQ(rig.timestamps(), (std::vector<uint64_t>{1, 2, 3, 4, 999}));
}

TEST(VideoDecodeThread, WidthChangeShowsOnlyFromAKeyFrame) {
  auto small = stream("libx264", 320, 240, 3, 100);
  auto large = stream("libx264", 640, 480, 3, 100);
  DecodeRig rig;
  rig.feed(small[0], head(1, 0, 1));
  rig.feed(small[1], head(2, 1, 2));
  // The new size arrives in a frame the head does not call a key frame: not shown.
  rig.feed(large[0], head(3, 1, 3, 640, 480));
  rig.feed(large[1], head(4, 1, 4, 640, 480));
  // Shown from the next key frame on, and the old width is then the odd one out.
  rig.feed(large[0], head(5, 0, 5, 640, 480));
  rig.feed(large[1], head(6, 1, 6, 640, 480));
  rig.feed(small[0], head(7, 1, 7));
  ASSERT_TRUE(rig.settle(large[0], head(8, 0, 999, 640, 480)));
  EXPECT_EQ(rig.timestamps(), (std::vector<uint64_t>{1, 2, 5, 6, 999}));
  EXPECT_EQ(rig.pictures[2]->width, 640);
  EXPECT_EQ(rig.pictures[2]->length, 640u * 480 * 3 / 2);
}

TEST(VideoDecodeThread, CodecChangeMakesANewDecoder) {
  auto avc = stream("libx264", 320, 240, 2, 100);
  auto hevc = stream("libx265", 320, 240, 3, 100);
  DecodeRig rig;
  rig.feed(avc[0], head(1, 0, 1));
  ASSERT_TRUE(rig.settle(avc[1], head(2, 1, 2)));
  rig.dp.videoCodec = E_CODECID_VIDEO_H265;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the thread looks at it while idle
  rig.feed(hevc[0], head(3, 0, 3, 320, 240, E_CODECID_VIDEO_H265));
  rig.feed(hevc[1], head(4, 1, 4, 320, 240, E_CODECID_VIDEO_H265));
  ASSERT_TRUE(rig.settle(hevc[0], head(5, 0, 999, 320, 240, E_CODECID_VIDEO_H265)));
  EXPECT_EQ(rig.timestamps(), (std::vector<uint64_t>{1, 2, 3, 4, 999}));
}

TEST(VideoDecodeThread, OversizePictureIsDroppedAndDecodingGoesOn) {
  auto s = stream("libx264", 320, 240, 2, 100);
  auto huge = stream("libx264", 4096, 2160, 1, 1);  // beyond 3840 x 2160
  DecodeRig rig;
  rig.feed(s[0], head(1, 0, 1));
  rig.feed(huge[0], head(2, 0, 2, 4096, 2160));
  rig.feed(s[0], head(3, 0, 3));
  rig.feed(s[1], head(4, 1, 4));
  ASSERT_TRUE(rig.settle(s[0], head(5, 0, 999)));
  EXPECT_EQ(rig.timestamps(), (std::vector<uint64_t>{1, 3, 4, 999}));
}

TEST(VideoDecodeThread, RecordingStartsAtAKeyFrame) {
  auto s = stream("libx264", 320, 240, 8, 4);  // key frames at 0 and 4
  DecodeRig rig;
  rig.feed(s[0], head(1, 0, 1));
  ASSERT_TRUE(rig.settle(s[1], head(2, 1, 2)));
  rig.dp.recording = true;  // between key frames
  for (int i = 2; i < 8; ++i) rig.feed(s[i], head(static_cast<uint16_t>(i + 1), s[i].key ? 0 : 1, i + 1));
  ASSERT_TRUE(rig.settle(s[0], head(9, 0, 999)));
  std::vector<uint64_t> recorded;
  while (auto f = rig.dp.recordVideoQueue.take()) recorded.push_back(f->timestamp);
  EXPECT_EQ(recorded, (std::vector<uint64_t>{5, 6, 7, 8, 999}));
}

TEST(VideoDecodeThread, SnapshotIsWrittenFromTheNextPicture) {
  const fs::path dir = fs::temp_directory_path() / ("snap-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto s = stream("libx264", 320, 240, 3, 100);
  DecodeRig rig;
  rig.dp.snapshot("/nonexistent-folder/");
  rig.dp.snapshot(dir.string() + "/");  // the second request replaces the folder
  rig.feed(s[0], head(1, 0, 1));
  ASSERT_TRUE(rig.settle(s[0], head(2, 0, 999)));
  EXPECT_FALSE(rig.dp.snapshotRequested);
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  EXPECT_EQ(name.rfind("snapshot-", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), ".jpg");
  const std::string probe = testsupport::runCommand(
      "ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" + files[0].string() + "'");
  EXPECT_EQ(probe, "mjpeg,320,240\n");
  fs::remove_all(dir);
}

// The renderer gets the picture before its snapshot is encoded: encoding a 4K JPEG takes far
// longer than the test takes to see the queued picture, and the file only appears after it.
TEST(VideoDecodeThread, PictureIsQueuedBeforeItsSnapshotIsEncoded) {
  const fs::path dir = fs::temp_directory_path() / ("snap-order-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto s = stream("libx264", 3840, 2160, 1, 1);
  DecodeRig rig;
  rig.dp.snapshot(dir.string() + "/");
  rig.feed(s[0], head(1, 0, 1, 3840, 2160));
  ASSERT_TRUE(mediatest::waitUntil([&] {
    rig.drain();
    return !rig.pictures.empty();
  }));
  const bool fileBeforePicture = !fs::is_empty(dir);
  ASSERT_TRUE(mediatest::waitUntil([&] { return !fs::is_empty(dir); }));
  EXPECT_FALSE(fileBeforePicture);
  fs::remove_all(dir);
}

}  // namespace

TEST(VideoDecodeThread, PicturesReuseAFewBuffersAndEachRunGivesThemBack) {
  auto s = stream("libx264", 320, 240, 8, 4);
  const size_t before = PicturePool::mappedBuffers();
  for (int run = 0; run < 3; ++run) {
    size_t most = 0;
    auto rig = std::make_unique<DecodeRig>();
    for (int i = 0; i < 24; ++i) {
      const auto& f = s[static_cast<size_t>(i % 8)];
      rig->feed(f, head(static_cast<uint16_t>(i + 1), f.key ? 0 : 1, 100 + static_cast<uint64_t>(i)));
      rig->pictures.clear();  // drawn: the renderer lets go of each picture
      most = std::max(most, PicturePool::mappedBuffers() - before);
    }
    ASSERT_TRUE(rig->settle(s[0], head(100, 0, 999)));
    // A picture kept past the end of its run keeps its buffer until it is dropped.
    auto last = std::move(rig->pictures.back());
    rig.reset();
    EXPECT_EQ(PicturePool::mappedBuffers(), before + 1) << "run " << run;
    last.reset();
    // At most what the decoded queue holds, the picture being decoded and the two idle buffers
    // the pool keeps: how many of those exist at a given moment depends on how far the decode
    // thread got, so only the bound itself is checked (24 pictures with no reuse map 24).
    EXPECT_LE(most, kQueueBound + 1 + 2) << "run " << run;
    EXPECT_EQ(PicturePool::mappedBuffers(), before) << "run " << run;
  }
}
