#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <map>
#include <regex>

#include "audio_rig.h"
#include "record.h"

namespace fs = std::filesystem;
using namespace nimbra;
using mediatest::HeadFields;
using mediatest::waitUntil;

namespace {

class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() / ("rec-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string folder() const { return path_.string() + "/"; }
  std::vector<fs::path> files() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(path_)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

struct StreamInfo {
  std::string codec;
  int width = 0, height = 0, sampleRate = 0;
  long frames = 0;
};

std::vector<StreamInfo> probe(const fs::path& file) {
  auto j = nlohmann::json::parse(testsupport::runCommand(
      "ffprobe -v error -count_frames -show_entries "
      "stream=codec_name,width,height,sample_rate,nb_read_frames -of json '" + file.string() + "'"),
      nullptr, false);
  std::vector<StreamInfo> out;
  if (j.is_discarded()) return out;
  for (auto& s : j["streams"]) {
    StreamInfo i;
    i.codec = s.value("codec_name", "");
    i.width = s.value("width", 0);
    i.height = s.value("height", 0);
    i.sampleRate = std::stoi(s.value("sample_rate", "0"));
    i.frames = std::stol(s.value("nb_read_frames", "0"));
    out.push_back(i);
  }
  return out;
}

bool firstVideoFrameIsKey(const fs::path& file) {
  return testsupport::runCommand("ffprobe -v error -select_streams v -read_intervals %+#1 "
                                 "-show_entries frame=key_frame -of csv=p=0 '" + file.string() + "'")
             .rfind("1", 0) == 0;
}

// A playing camera whose video and audio decode threads run; the test is the camera and the
// renderer, and records through the media object's own operations.
class RecordRig {
 public:
  RecordRig(uint16_t videoCodec, int32_t audioCodec) : videoCodec_(videoCodec) {
    dp.videoCodec = videoCodec;
    dp.audioCodec = audioCodec;
    dp.videoPlaying = true;
    dp.videoWorker.start([this] { videoDecodeThread(dp); }, nullptr);
    dp.videoWorker.resume();
    dp.audioWorker.start([this] { audioDecodeThread(dp); }, nullptr);
    waitUntil([this] { return dp.audioWorkerState() == kWorkerRunning; });
    useVideoCodec(videoCodec);
    useAudioCodec(audioCodec);
  }

  // From now on the camera sends sound of this codec.
  void useAudioCodec(int32_t codec) {
    dp.audioCodec = codec;
    audio_.clear();
    audioIndex_ = 0;
    if (codec == E_CODECID_AUDIO_AAC) {
      for (auto& p : mediatest::aacPayloads(8000, 1, 20)) audio_.push_back({kAudioKindAac, p});
    } else {
      auto alaw = testsupport::encodeAlaw(8000, 160 * 60);
      for (size_t at = 0; at < alaw.size(); at += 160)
        audio_.push_back({kAudioKindG711a, std::vector<uint8_t>(alaw.begin() + at, alaw.begin() + at + 160)});
    }
  }

  // From now on the camera sends video of this codec and size (a key frame every 10 frames).
  void useVideoCodec(uint16_t codec, int width = 320, int height = 240) {
    videoCodec_ = codec;
    width_ = width;
    height_ = height;
    video_ = testsupport::encodeVideo(codec == E_CODECID_VIDEO_H264 ? "libx264" : "libx265", width, height, 60, 10,
                                      [=](int i) {
                                        return testsupport::twoBandPicture(width, height, static_cast<uint8_t>(i * 3),
                                                                           100, 150, 60, 120, 130);
                                      });
  }

  // Sends video frames [from, to) at 25 fps with the sound that goes with them (or without it: the
  // sound of that time then comes with the next frames sent with sound).
  void send(int from, int to, bool withSound = true) {
    for (int i = from; i < to; ++i) {
      const uint64_t ts = kStart + static_cast<uint64_t>(i) * 40;
      while (withSound && audioAt_ < ts) sendAudio();
      waitUntil([&] {
        while (dp.decodedVideoQueue.take()) {
        }
        return dp.rawVideoQueue.size() < 4;
      });
      HeadFields h;
      h.codec = videoCodec_;
      h.width = static_cast<uint16_t>(width_);
      h.height = static_cast<uint16_t>(height_);
      h.timestamp = ts;
      h.flag = video_[static_cast<size_t>(i)].key ? 0 : 1;
      h.seq = static_cast<uint16_t>(++seq_);
      mediatest::receiveVideo(dp, h, video_[static_cast<size_t>(i)].data);
    }
  }
  // Waits until the decode thread has handled every frame sent.
  bool settle() {
    // A frame that breaks the numbering is dropped by the decode thread unrecorded and leaves the
    // numbering as it was; once it is taken, every frame before it has been handled.
    HeadFields h;
    h.codec = videoCodec_;
    h.flag = 1;
    h.seq = static_cast<uint16_t>(seq_ + 100);
    mediatest::receiveVideo(dp, h, video_[1].data);
    return waitUntil([&] { return dp.rawVideoQueue.size() == 0; });
  }
  // Waits until the record thread has taken `frames` video frames for the writer.
  bool written(uint32_t frames) {
    return settle() &&
           waitUntil([&] { return dp.recordVideoQueue.size() == 0 && dp.recordVideoWritten >= frames; }) &&
           dp.recordVideoWritten == frames;
  }

  static constexpr uint64_t kStart = 1700000000000ull;
  DevicePoint dp{"cam-rec"};
  // Audio frames sent, by AudioFrame kind.
  std::map<int32_t, int> audioSent;

 private:
  void sendAudio() {
    const auto& [kind, bytes] = audio_[audioIndex_++ % audio_.size()];
    ++audioSent[kind];
    const uint64_t ts = audioAt_ ? audioAt_ : kStart;
    if (kind == kAudioKindAac) {
      mediatest::receiveAudio(dp, kind, ts, bytes);
      audioAt_ = ts + 128;
    } else {
      mediatest::receiveAudio(dp, kind, ts, mediatest::g711aFrame(bytes, ts));
      audioAt_ = ts + 20;
    }
    waitUntil([&] { return dp.rawAudioQueue.size() < 4; });
    while (dp.pcmQueue.take()) {
    }
  }

  uint16_t videoCodec_;
  int width_ = 320, height_ = 240;
  std::vector<testsupport::EncodedFrame> video_;
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> audio_;
  size_t audioIndex_ = 0;
  uint64_t audioAt_ = 0;
  int seq_ = 0;
};

struct RecordCase {
  uint16_t videoCodec;
  int32_t audioCodec;
  const char* videoName;
  const char* audioName;
};

class Recording : public ::testing::TestWithParam<RecordCase> {};

// Started between key frames: the file's video starts at the next key frame (10) and holds every
// frame from there; stopped and started again at once, the second file holds what came after.
TEST_P(Recording, FilesStartAtAKeyFrameAndHoldEveryFrameAfterIt) {
  const RecordCase c = GetParam();
  TempDir dir;
  RecordRig rig(c.videoCodec, c.audioCodec);
  rig.send(0, 4);
  ASSERT_TRUE(rig.settle());
  rig.dp.startRecord(dir.folder());
  ASSERT_TRUE(rig.dp.recording);
  rig.send(4, 30);
  ASSERT_TRUE(rig.written(20)) << rig.dp.recordVideoWritten;  // frames 10 to 29
  EXPECT_EQ(rig.dp.stopRecord(), 0);
  EXPECT_EQ(rig.dp.startRecord(dir.folder()), 0);
  rig.send(30, 50);
  ASSERT_TRUE(rig.written(20));  // frames 30 to 49
  EXPECT_EQ(rig.dp.stopRecord(), 0);
  EXPECT_FALSE(rig.dp.recording);

  auto files = dir.files();
  ASSERT_EQ(files.size(), 2u);
  const long expected[] = {20, 20};
  for (size_t f = 0; f < 2; ++f) {
    EXPECT_TRUE(std::regex_match(files[f].filename().string(), std::regex(R"(record-\d{13}\.mp4)")));
    auto streams = probe(files[f]);
    ASSERT_EQ(streams.size(), 2u) << files[f];
    EXPECT_EQ(streams[0].codec, c.videoName);
    EXPECT_EQ(streams[0].width, 320);
    EXPECT_EQ(streams[0].height, 240);
    EXPECT_EQ(streams[0].frames, expected[f]);
    EXPECT_TRUE(firstVideoFrameIsKey(files[f]));
    EXPECT_EQ(streams[1].codec, c.audioName);
    EXPECT_EQ(streams[1].sampleRate, 8000);
    EXPECT_GT(streams[1].frames, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Codecs, Recording,
                         ::testing::Values(RecordCase{E_CODECID_VIDEO_H264, E_CODECID_AUDIO_AAC, "h264", "aac"},
                                           RecordCase{E_CODECID_VIDEO_H265, E_CODECID_AUDIO_G711A, "hevc",
                                                      "pcm_alaw"}));

// Every start or stop that leaves no recording says so.
TEST(RecordingStart, RefusedWhileNotPlayingOrIntoAMissingFolderAndALaterStartWorks) {
  TempDir dir;
  DevicePoint dp("cam-rec-edges");
  EXPECT_LT(dp.startRecord(dir.folder()), 0);  // not playing
  EXPECT_FALSE(dp.recording);
  EXPECT_EQ(dp.recordThreadState, 2);
  EXPECT_EQ(dp.stopRecord(), 0);  // nothing to stop
  dp.videoPlaying = true;
  dp.width = 320;
  dp.height = 240;
  EXPECT_LT(dp.startRecord(dir.folder() + "missing/"), 0);
  EXPECT_FALSE(dp.recording);
  EXPECT_EQ(dp.recordThreadState, 2);
  EXPECT_EQ(dp.mp4Writer, nullptr);
  EXPECT_EQ(dp.startRecord(dir.folder()), 0);
  EXPECT_TRUE(dp.recording);
  EXPECT_EQ(dp.recordThreadState, 0);
  EXPECT_EQ(dp.startRecord(dir.folder()), 0);  // already on: nothing
  EXPECT_LT(dp.stopRecord(), 0);  // no key frame came: nothing playable is kept, and that is said
  EXPECT_EQ(dp.recordThreadState, 2);
  EXPECT_TRUE(dir.files().empty());
}

// A camera whose video cannot be recorded (no key frame with its parameter sets ever comes): the
// stop reports that nothing was recorded, and no file is left.
TEST(RecordingStart, VideoWithoutAValidKeyFrameRecordsNothingAndTheStopSaysSo) {
  TempDir dir;
  RecordRig rig(E_CODECID_VIDEO_H264, E_CODECID_AUDIO_AAC);
  ASSERT_EQ(rig.dp.startRecord(dir.folder()), 0);
  HeadFields h;
  h.codec = E_CODECID_VIDEO_H264;
  h.width = 320;
  h.height = 240;
  h.flag = 0;  // said to be a key frame
  for (int i = 0; i < 5; ++i) {
    h.timestamp = RecordRig::kStart + static_cast<uint64_t>(i) * 40;
    auto bytes = mediatest::withHead(h, std::vector<uint8_t>(2000, 0x17));
    rig.dp.recordVideoQueue.push(videoFrameFromHead(bytes.data(), static_cast<uint32_t>(bytes.size())));
  }
  ASSERT_TRUE(waitUntil([&] { return rig.dp.recordVideoQueue.size() == 0; }));
  EXPECT_LT(rig.dp.stopRecord(), 0);
  EXPECT_EQ(rig.dp.recordVideoWritten, 5u);  // each was tried
  EXPECT_TRUE(dir.files().empty());
}

// The file opened before the first frame cannot be made again for the stream that came (its
// folder is gone): the recording ends there, and the stop reports the failure.
TEST(RecordingStart, AFileThatCannotBeMadeAgainEndsTheRecordingAndTheStopSaysSo) {
  TempDir dir;
  const std::string folder = dir.folder() + "gone/";
  fs::create_directories(folder);
  RecordRig rig(E_CODECID_VIDEO_H265, E_CODECID_AUDIO_AAC);
  rig.dp.videoCodec = E_CODECID_VIDEO_H264;  // the start value: no picture received yet
  ASSERT_EQ(rig.dp.startRecord(folder), 0);
  fs::remove_all(folder);
  rig.send(0, 12);
  EXPECT_TRUE(waitUntil([&] { return !rig.dp.recording; })) << "recording on without a file";
  EXPECT_LT(rig.dp.stopRecord(), 0);
  EXPECT_EQ(rig.dp.mp4Writer, nullptr);
  // The camera can record again.
  ASSERT_TRUE(rig.settle());
  ASSERT_EQ(rig.dp.startRecord(dir.folder()), 0);
  rig.send(12, 30);
  ASSERT_TRUE(rig.written(10));  // frames 20 to 29
  EXPECT_EQ(rig.dp.stopRecord(), 0);
  EXPECT_EQ(dir.files().size(), 1u);
}

// A quality change mid-recording (another picture size): the stream goes on in a new file named
// like the first, and each file's header holds the size of its own frames.
TEST(RecordingStart, ASizeChangeGoesOnInANewFileTrueToItsFrames) {
  TempDir dir;
  RecordRig rig(E_CODECID_VIDEO_H264, E_CODECID_AUDIO_AAC);
  ASSERT_EQ(rig.dp.startRecord(dir.folder()), 0);
  rig.send(0, 20);
  ASSERT_TRUE(rig.written(20));
  rig.useVideoCodec(E_CODECID_VIDEO_H264, 160, 120);
  rig.send(20, 40);
  ASSERT_TRUE(rig.written(40));
  EXPECT_EQ(rig.dp.stopRecord(), 0);
  auto files = dir.files();
  ASSERT_EQ(files.size(), 2u);
  const int sizes[2][2] = {{320, 240}, {160, 120}};
  for (size_t f = 0; f < 2; ++f) {
    EXPECT_TRUE(std::regex_match(files[f].filename().string(), std::regex(R"(record-\d{13}\.mp4)")));
    auto streams = probe(files[f]);
    ASSERT_EQ(streams.size(), 2u) << files[f];
    EXPECT_EQ(streams[0].width, sizes[f][0]);
    EXPECT_EQ(streams[0].height, sizes[f][1]);
    EXPECT_EQ(streams[0].frames, 20);
    EXPECT_TRUE(firstVideoFrameIsKey(files[f]));
    EXPECT_GT(streams[1].frames, 0);
  }
}

// Started before the camera's first sound told its codec, and its first pictures came before any
// sound: the file's sound track takes the codec of the sound that follows (here G.711A, not the
// AAC of the start values), and that sound is in the file.
TEST(RecordingStart, SoundHeardAfterTheFirstPicturesIsRecordedInItsOwnCodec) {
  TempDir dir;
  RecordRig rig(E_CODECID_VIDEO_H264, E_CODECID_AUDIO_G711A);
  rig.dp.audioCodec = E_CODECID_AUDIO_AAC;  // the start value: no sound received yet
  ASSERT_EQ(rig.dp.startRecord(dir.folder()), 0);
  rig.send(0, 5, false);
  ASSERT_TRUE(rig.settle());
  ASSERT_TRUE(waitUntil([&] { return rig.dp.recordVideoQueue.size() == 0; }));
  rig.send(5, 20);
  ASSERT_TRUE(rig.written(20));
  EXPECT_EQ(rig.dp.stopRecord(), 0);
  auto files = dir.files();
  ASSERT_EQ(files.size(), 1u);
  auto streams = probe(files[0]);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].codec, "h264");
  EXPECT_EQ(streams[0].frames, 20);
  EXPECT_TRUE(firstVideoFrameIsKey(files[0]));
  EXPECT_EQ(streams[1].codec, "pcm_alaw");
  EXPECT_GT(streams[1].frames, 0);
}

// Stopped right after the last frames were handed over to the record thread: they are in the
// file all the same, pictures and sound.
TEST(RecordingStart, StopRightAfterTheLastFramesKeepsThemAll) {
  TempDir dir;
  RecordRig rig(E_CODECID_VIDEO_H264, E_CODECID_AUDIO_AAC);
  ASSERT_EQ(rig.dp.startRecord(dir.folder()), 0);
  rig.send(0, 40);
  ASSERT_TRUE(rig.settle());
  EXPECT_EQ(rig.dp.stopRecord(), 0);
  auto files = dir.files();
  ASSERT_EQ(files.size(), 1u);
  auto streams = probe(files[0]);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].frames, 40);
  EXPECT_GT(streams[1].frames, 0);
}

long packetCount(const fs::path& file, const char* stream) {
  const std::string out = testsupport::runCommand("ffprobe -v error -count_packets -select_streams " +
                                                  std::string(stream) +
                                                  " -show_entries stream=nb_read_packets -of csv=p=0 '" +
                                                  file.string() + "'");
  return out.empty() ? -1 : std::stol(out);
}

class RecordingBeforeFirstFrame : public ::testing::TestWithParam<RecordCase> {};

// "startRecord" right after "startVideo", before the camera's first frame: the media object
// still holds its start values (H.264, AAC, no size). The file takes the codecs and size the
// stream really has at its first key frame.
TEST_P(RecordingBeforeFirstFrame, FileTakesTheStreamOfItsFirstKeyFrame) {
  const RecordCase c = GetParam();
  TempDir dir;
  RecordRig rig(c.videoCodec, c.audioCodec);
  rig.dp.videoCodec = E_CODECID_VIDEO_H264;
  rig.dp.audioCodec = E_CODECID_AUDIO_AAC;
  rig.dp.width = 0;
  rig.dp.height = 0;
  rig.dp.startRecord(dir.folder());
  ASSERT_TRUE(rig.dp.recording);
  rig.dp.audioCodec = c.audioCodec;  // the camera's first sound comes ahead of its first picture
  rig.send(0, 20);
  ASSERT_TRUE(rig.written(20));
  rig.dp.stopRecord();

  auto files = dir.files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(record-\d{13}\.mp4)")));
  auto streams = probe(files[0]);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].codec, c.videoName);
  EXPECT_EQ(streams[0].width, 320);
  EXPECT_EQ(streams[0].height, 240);
  EXPECT_EQ(streams[0].frames, 20);
  EXPECT_TRUE(firstVideoFrameIsKey(files[0]));
  EXPECT_EQ(streams[1].codec, c.audioName);
  EXPECT_EQ(streams[1].sampleRate, 8000);
  EXPECT_GT(streams[1].frames, 0);
}

INSTANTIATE_TEST_SUITE_P(Codecs, RecordingBeforeFirstFrame,
                         ::testing::Values(RecordCase{E_CODECID_VIDEO_H265, E_CODECID_AUDIO_G711A, "hevc",
                                                      "pcm_alaw"},
                                           RecordCase{E_CODECID_VIDEO_H265, E_CODECID_AUDIO_AAC, "hevc", "aac"},
                                           RecordCase{E_CODECID_VIDEO_H264, E_CODECID_AUDIO_G711A, "h264",
                                                      "pcm_alaw"}));

// A camera that switches codec while recording (another quality): the frames of the new codec
// would be garbage in the file's track and are left out; the file stays readable.
TEST(RecordingStart, VideoOfAnotherCodecThanTheFileIsLeftOut) {
  TempDir dir;
  RecordRig rig(E_CODECID_VIDEO_H264, E_CODECID_AUDIO_AAC);
  rig.dp.startRecord(dir.folder());
  rig.send(0, 20);
  ASSERT_TRUE(rig.written(20));
  rig.useVideoCodec(E_CODECID_VIDEO_H265);
  rig.send(20, 40);
  ASSERT_TRUE(rig.written(40));
  rig.dp.stopRecord();
  auto files = dir.files();
  ASSERT_EQ(files.size(), 1u);
  auto streams = probe(files[0]);
  ASSERT_GE(streams.size(), 1u);
  EXPECT_EQ(streams[0].codec, "h264");
  EXPECT_EQ(packetCount(files[0], "v"), 20);
  EXPECT_EQ(streams[0].frames, 20);
}

// A camera that switches its sound's codec while recording (AAC to G.711A): the file's track is
// made for the first, and the other codec's frames would be garbage in it: they are left out, the
// track holds AAC alone, and the pictures go on.
TEST(RecordingStart, SoundOfAnotherCodecThanTheFileIsLeftOut) {
  TempDir dir;
  RecordRig rig(E_CODECID_VIDEO_H264, E_CODECID_AUDIO_AAC);
  ASSERT_EQ(rig.dp.startRecord(dir.folder()), 0);
  rig.send(0, 20);
  ASSERT_TRUE(rig.written(20));
  const int aacSent = rig.audioSent[kAudioKindAac];
  rig.useAudioCodec(E_CODECID_AUDIO_G711A);
  rig.send(20, 40);
  ASSERT_TRUE(rig.written(40));
  ASSERT_TRUE(waitUntil([&] { return rig.dp.rawAudioQueue.size() == 0 && rig.dp.recordAudioQueue.size() == 0; }));
  EXPECT_EQ(rig.dp.stopRecord(), 0);
  ASSERT_GT(rig.audioSent[kAudioKindG711a], aacSent);  // more than enough to tell them apart
  auto files = dir.files();
  ASSERT_EQ(files.size(), 1u);
  auto streams = probe(files[0]);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].frames, 40);
  EXPECT_EQ(streams[1].codec, "aac");
  const long sound = packetCount(files[0], "a");
  EXPECT_GT(sound, 0);
  EXPECT_LE(sound, aacSent) << "G.711A frames written into the AAC track";
}

// Closing the plug-in while a camera records finishes the file.
TEST(RecordingStart, ShutdownWhileRecordingLeavesAPlayableFile) {
  TempDir dir;
  {
    RecordRig rig(E_CODECID_VIDEO_H264, E_CODECID_AUDIO_AAC);
    rig.dp.startRecord(dir.folder());
    rig.send(0, 20);
    ASSERT_TRUE(rig.written(20));
    rig.dp.shutdown();
    EXPECT_FALSE(rig.dp.recording);
    EXPECT_EQ(rig.dp.videoWorkerState(), kWorkerStopped);
  }
  auto files = dir.files();
  ASSERT_EQ(files.size(), 1u);
  auto streams = probe(files[0]);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].frames, 20);
}

TEST(Ts2Mp4, ConvertsAClipAndPassesFailuresOn) {
  TempDir dir;
  const std::string ts = dir.folder() + "alert-1.ts";
  const std::string mp4 = dir.folder() + "alert-1.mp4";
  testsupport::runCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi "
                          "-i sine=frequency=1000:sample_rate=8000 -t 5 -c:v libx264 -preset ultrafast "
                          "-c:a aac -ac 1 -f mpegts '" + ts + "'");
  ASSERT_TRUE(fs::exists(ts));
  ASSERT_EQ(ts2Mp4(ts, mp4), 0);
  auto streams = probe(mp4);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].codec, "h264");
  EXPECT_EQ(streams[1].codec, "aac");
  auto seconds = [](const std::string& file, const char* what) {
    return std::stod(testsupport::runCommand("ffprobe -v error " + std::string(what) + " -of csv=p=0 '" + file + "'"));
  };
  EXPECT_NEAR(seconds(mp4, "-select_streams v -show_entries stream=duration"), 5.0, 0.2);
  // The encoder's AAC priming and padding make the sound a little longer than 5 s in the TS
  // itself; the clip lasts what a plain stream copy of the same TS lasts.
  const std::string copy = dir.folder() + "copy.mp4";
  testsupport::runCommand("ffmpeg -v error -y -i '" + ts + "' -c copy '" + copy + "'");
  EXPECT_NEAR(seconds(mp4, "-show_entries format=duration"), seconds(copy, "-show_entries format=duration"), 0.05);

  const std::string out = dir.folder() + "none.mp4";
  EXPECT_LT(ts2Mp4(dir.folder() + "missing.ts", out), 0);
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
