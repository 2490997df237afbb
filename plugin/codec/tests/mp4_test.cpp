#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "QV_MP4.h"
#include "test_streams.h"

namespace fs = std::filesystem;
using testsupport::encodeVideo;
using testsupport::runCommand;
using testsupport::twoBandPicture;

namespace {

class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() / ("qvmp4-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

struct Probe {
  std::string format;
  double duration = 0;
  std::vector<std::pair<std::string, long>> streams;  // codec name, frames read
};

Probe probe(const std::string& file) {
  std::string out = runCommand("ffprobe -v error -count_frames -show_entries "
                               "stream=codec_name,nb_read_frames:format=duration,format_name "
                               "-of json '" + file + "'");
  Probe p;
  auto j = nlohmann::json::parse(out, nullptr, false);
  if (j.is_discarded()) return p;
  p.format = j["format"].value("format_name", "");
  p.duration = std::stod(j["format"].value("duration", "0"));
  for (auto& s : j["streams"])
    p.streams.emplace_back(s.value("codec_name", ""), std::stol(s.value("nb_read_frames", "0")));
  return p;
}

std::vector<testsupport::EncodedFrame> video(const char* encoder, int count, int gop) {
  return encodeVideo(encoder, 320, 240, count, gop,
                     [](int i) { return twoBandPicture(320, 240, static_cast<uint8_t>(i * 4), 100, 150, 50, 120, 130); });
}

struct WriterCase {
  const char* encoder;
  int videoCodec;
  int audioCodec;
  const char* videoName;
  const char* audioName;
};

class Mp4Writer : public ::testing::TestWithParam<WriterCase> {};

// 2 s of 25 fps video with 8 kHz mono sound, timestamps as a camera sends them (milliseconds,
// starting anywhere), recording started between key frames.
// The top-level boxes of an MP4 file, in order.
std::vector<std::string> topLevelBoxes(const std::string& path) {
  std::vector<std::string> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t head[16];
  long at = 0;
  while (std::fseek(f, at, SEEK_SET) == 0 && std::fread(head, 1, 8, f) == 8) {
    uint64_t size = (uint64_t{head[0]} << 24) | (uint64_t{head[1]} << 16) | (uint64_t{head[2]} << 8) | head[3];
    if (size == 1) {
      if (std::fread(head + 8, 1, 8, f) != 8) break;
      size = 0;
      for (int i = 8; i < 16; ++i) size = (size << 8) | head[i];
    }
    out.emplace_back(reinterpret_cast<const char*>(head + 4), 4);
    if (size < 8) break;
    at += static_cast<long>(size);
  }
  std::fclose(f);
  return out;
}

// Writes video frames [0, count) at 25 fps, starting at t0 (the 32-bit clock wraps during the
// recording), with the sound up to each picture's time.
void writeRecording(QVMP4Writer* w, const WriterCase& c, const std::vector<testsupport::EncodedFrame>& frames,
                    size_t count) {
  std::vector<std::vector<uint8_t>> aac;
  std::vector<uint8_t> alaw;
  if (c.audioCodec == QVMP4_AUDIO_AAC) aac = testsupport::encodeAacAdts(8000, 1, 40);
  else alaw = testsupport::encodeAlaw(8000, 8000 * 3);

  const uint32_t t0 = 0xFFFFF000u;
  size_t audioDone = 0;
  uint32_t audioTime = t0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t ts = t0 + static_cast<uint32_t>(i * 40);
    int rc = QVMP4_WriteVideo(w, frames[i].data.data(), 0, static_cast<int32_t>(frames[i].data.size()),
                              ts, frames[i].key ? 1 : 0);
    ASSERT_GE(rc, 0) << i;
    // Audio up to the picture's time; audio older than the first written key frame is skipped.
    while (audioTime <= ts) {
      if (c.audioCodec == QVMP4_AUDIO_AAC) {
        if (audioDone >= aac.size()) break;
        ASSERT_GE(QVMP4_WriteAudio(w, aac[audioDone].data(), 0, static_cast<int32_t>(aac[audioDone].size()), audioTime), 0);
        audioTime += 128;  // 1024 samples at 8 kHz
      } else {
        ASSERT_GE(QVMP4_WriteAudio(w, alaw.data() + audioDone * 320, 0, 320, audioTime), 0);
        audioTime += 40;
      }
      ++audioDone;
    }
  }
}

TEST_P(Mp4Writer, WritesTheStreamsFromTheFirstKeyFrame) {
  const WriterCase c = GetParam();
  TempDir dir;
  const std::string path = dir.file("record-1.mp4");
  auto frames = video(c.encoder, 60, 10);  // key frames at 0, 10, ..., 50
  QVMP4Writer* w = nullptr;
  ASSERT_EQ(QVMP4_Create(&w), 0);
  ASSERT_EQ(QVMP4_Open(w, path.c_str(), 320, 240, c.videoCodec, 8000, 1, c.audioCodec, 0), 0);
  writeRecording(w, c, frames, frames.size());
  ASSERT_EQ(QVMP4_Close(w), 0);
  QVMP4_Destroy(&w);
  EXPECT_EQ(w, nullptr);

  Probe p = probe(path);
  ASSERT_EQ(p.streams.size(), 2u) << p.format;
  EXPECT_EQ(p.streams[0].first, c.videoName);
  EXPECT_EQ(p.streams[0].second, 60);  // every frame from the first key frame on
  EXPECT_EQ(p.streams[1].first, c.audioName);
  EXPECT_GT(p.streams[1].second, 0);
  EXPECT_NEAR(p.duration, 2.4, 0.2);
  EXPECT_NE(p.format.find("mp4"), std::string::npos);
  // The finished file is a plain one: one index, no fragments, nothing left beside it.
  const auto boxes = topLevelBoxes(path);
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "moov"), 1);
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "moof"), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("")), fs::directory_iterator()), 1);
}

// A process killed while it records leaves a file that plays up to its last complete key-frame
// group: here frames 0 to 34 were written, so the groups at 0, 10 and 20 are whole.
TEST_P(Mp4Writer, AKillWhileWritingLeavesTheCompleteGroupsPlayable) {
  const WriterCase c = GetParam();
  TempDir dir;
  const std::string path = dir.file("record-1.mp4");
  auto frames = video(c.encoder, 35, 10);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    QVMP4Writer* w = nullptr;
    QVMP4_Create(&w);
    if (QVMP4_Open(w, path.c_str(), 320, 240, c.videoCodec, 8000, 1, c.audioCodec, 0) == 0)
      writeRecording(w, c, frames, frames.size());
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  Probe p = probe(path);  // -count_frames: every frame is decoded
  ASSERT_EQ(p.streams.size(), 2u) << p.format;
  EXPECT_EQ(p.streams[0].first, c.videoName);
  EXPECT_GE(p.streams[0].second, 30);
  EXPECT_EQ(p.streams[1].first, c.audioName);
  EXPECT_GT(p.streams[1].second, 0);
  EXPECT_EQ(runCommand("ffmpeg -v error -i '" + path + "' -f null - 2>&1"), "");
}

INSTANTIATE_TEST_SUITE_P(Codecs, Mp4Writer,
                         ::testing::Values(WriterCase{"libx264", QVMP4_VIDEO_H264, QVMP4_AUDIO_AAC, "h264", "aac"},
                                           WriterCase{"libx265", QVMP4_VIDEO_H265, QVMP4_AUDIO_G711A, "hevc", "pcm_alaw"}));

// Opened before the first frame told the size (0 x 0): the size comes from the first key frame.
TEST(Mp4WriterEdges, FramesBeforeTheFirstKeyFrameAreSkipped) {
  const struct {
    const char* encoder;
    int codec;
    const char* name;
  } cases[] = {{"libx264", QVMP4_VIDEO_H264, "h264"}, {"libx265", QVMP4_VIDEO_H265, "hevc"}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.file("r.mp4");
    auto frames = video(c.encoder, 30, 20);  // key frames at 0 and 20
    QVMP4Writer* w = nullptr;
    QVMP4_Create(&w);
    ASSERT_EQ(QVMP4_Open(w, path.c_str(), 0, 0, c.codec, 8000, 1, QVMP4_AUDIO_NONE, 0), 0);
    for (size_t i = 5; i < frames.size(); ++i)
      ASSERT_GE(QVMP4_WriteVideo(w, frames[i].data.data(), 0, static_cast<int32_t>(frames[i].data.size()),
                                 static_cast<uint32_t>(1000 + i * 40), frames[i].key), 0) << c.name << i;
    QVMP4_Destroy(&w);  // closes the file too
    Probe p = probe(path);
    ASSERT_EQ(p.streams.size(), 1u) << c.name;
    EXPECT_EQ(p.streams[0].first, c.name);
    EXPECT_EQ(p.streams[0].second, 10);
    EXPECT_EQ(runCommand("ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" + path + "'"), "320,240\n");
  }
}

// A key frame of another picture size (the camera changed quality) does not go into the file,
// whose header says the old size: the writer refuses it, and the file stays true to its frames.
TEST(Mp4WriterEdges, AKeyFrameOfAnotherSizeIsRefused) {
  TempDir dir;
  const std::string path = dir.file("r.mp4");
  auto frames = video("libx264", 20, 10);
  auto smaller = encodeVideo("libx264", 160, 120, 10, 10, [](int i) {
    return twoBandPicture(160, 120, static_cast<uint8_t>(i * 4), 100, 150, 50, 120, 130);
  });
  QVMP4Writer* w = nullptr;
  QVMP4_Create(&w);
  ASSERT_EQ(QVMP4_Open(w, path.c_str(), 320, 240, QVMP4_VIDEO_H264, 8000, 1, QVMP4_AUDIO_NONE, 0), 0);
  for (size_t i = 0; i < frames.size(); ++i)
    ASSERT_GE(QVMP4_WriteVideo(w, frames[i].data.data(), 0, static_cast<int32_t>(frames[i].data.size()),
                               static_cast<uint32_t>(i * 40), frames[i].key), 0) << i;
  EXPECT_EQ(QVMP4_WriteVideo(w, smaller[0].data.data(), 0, static_cast<int32_t>(smaller[0].data.size()), 800, 1),
            QV_CODEC_ERR_NEW_FORMAT);
  // The same size again goes on as before.
  EXPECT_GE(QVMP4_WriteVideo(w, frames[10].data.data(), 0, static_cast<int32_t>(frames[10].data.size()), 840, 1), 0);
  ASSERT_EQ(QVMP4_Close(w), 0);
  QVMP4_Destroy(&w);
  Probe p = probe(path);
  ASSERT_EQ(p.streams.size(), 1u);
  EXPECT_EQ(p.streams[0].second, 21);
  EXPECT_EQ(runCommand("ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" + path + "'"), "320,240\n");
}

TEST(Mp4WriterEdges, OpenFailsInAMissingFolderAndAnEmptyRecordingLeavesNoFile) {
  TempDir dir;
  QVMP4Writer* w = nullptr;
  QVMP4_Create(&w);
  EXPECT_LT(QVMP4_Open(w, dir.file("missing/r.mp4").c_str(), 320, 240, QVMP4_VIDEO_H264, 8000, 1,
                       QVMP4_AUDIO_AAC, 0), 0);
  EXPECT_LT(QVMP4_Open(w, dir.file("x.mp4").c_str(), 320, 240, 9, 8000, 1, QVMP4_AUDIO_AAC, 0), 0);
  // A later open on the same writer works; closing without a key frame removes the empty file.
  const std::string path = dir.file("empty.mp4");
  ASSERT_EQ(QVMP4_Open(w, path.c_str(), 320, 240, QVMP4_VIDEO_H264, 8000, 1, QVMP4_AUDIO_AAC, 0), 0);
  EXPECT_TRUE(fs::exists(path));
  auto aac = testsupport::encodeAacAdts(8000, 1, 1);
  EXPECT_EQ(QVMP4_WriteAudio(w, aac[0].data(), 0, static_cast<int32_t>(aac[0].size()), 5), 0);
  EXPECT_EQ(QVMP4_Close(w), 0);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(QVMP4_WriteVideo(w, aac[0].data(), 0, 4, 0, 1), QV_CODEC_ERR_STATE);
  QVMP4_Destroy(&w);
}

TEST(TsToMp4, RewrapsVideoAndAudio) {
  TempDir dir;
  const std::string ts = dir.file("alert-1.ts");
  const std::string mp4 = dir.file("alert-1.mp4");
  runCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi "
             "-i sine=frequency=440:sample_rate=8000 -t 2 -c:v libx264 -preset ultrafast -bf 0 "
             "-c:a aac -ac 1 -f mpegts '" + ts + "'");
  ASSERT_TRUE(fs::exists(ts));
  const double tsDuration = probe(ts).duration;
  ASSERT_GT(tsDuration, 1.9);
  ASSERT_EQ(QVMP4_TsToMp4(ts.c_str(), 0, QVMP4_AUDIO_AAC, 8000, 1, mp4.c_str(), 0), 0);
  EXPECT_TRUE(fs::exists(ts));  // the input stays
  EXPECT_FALSE(fs::exists(mp4 + ".part"));
  Probe p = probe(mp4);
  ASSERT_EQ(p.streams.size(), 2u);
  EXPECT_EQ(p.streams[0].first, "h264");
  EXPECT_EQ(p.streams[0].second, 50);
  EXPECT_EQ(p.streams[1].first, "aac");
  EXPECT_NEAR(p.duration, tsDuration, 0.05);
  EXPECT_NE(p.format.find("mp4"), std::string::npos);
}

TEST(TsToMp4, FailuresLeaveNoOutput) {
  TempDir dir;
  const std::string mp4 = dir.file("out.mp4");
  EXPECT_EQ(QVMP4_TsToMp4(dir.file("missing.ts").c_str(), 0, QVMP4_AUDIO_AAC, 8000, 1, mp4.c_str(), 0),
            QV_CODEC_ERR_OPEN_INPUT);
  const std::string junk = dir.file("junk.ts");
  runCommand("head -c 20000 /dev/zero > '" + junk + "'");
  EXPECT_LT(QVMP4_TsToMp4(junk.c_str(), 0, QVMP4_AUDIO_AAC, 8000, 1, mp4.c_str(), 0), 0);
  EXPECT_FALSE(fs::exists(mp4));
  EXPECT_FALSE(fs::exists(mp4 + ".part"));
  EXPECT_EQ(QVMP4_TsToMp4(nullptr, 0, 0, 0, 0, mp4.c_str(), 0), QV_CODEC_ERR_ARG);
}

// A 1 s clip of 160 x 120 H.264 in the given container; its path.
std::string smallClip(const TempDir& dir, const char* name, const char* format) {
  const std::string path = dir.file(name);
  runCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25 -t 1 -c:v libx264 "
             "-preset ultrafast -f " + std::string(format) + " '" + path + "'");
  return path;
}

// The conversion's temporary file is its own: a file or a link that happens to have a name the
// converter might choose is neither written through nor moved, and nothing is left beside the
// output.
TEST(TsToMp4, TemporaryFileNeverTakesAnExistingName) {
  TempDir dir;
  const std::string ts = smallClip(dir, "alert-1.ts", "mpegts");
  ASSERT_TRUE(fs::exists(ts));
  const std::string victim = dir.file("victim");
  runCommand("printf victim > '" + victim + "'; printf mine > '" + dir.file("a.mp4.part") + "'");
  fs::create_symlink(victim, dir.file("b.mp4.part"));
  for (const char* out : {"a.mp4", "b.mp4"})
    ASSERT_EQ(QVMP4_TsToMp4(ts.c_str(), 0, QVMP4_AUDIO_AAC, 8000, 1, dir.file(out).c_str(), 0), 0) << out;
  EXPECT_EQ(runCommand("cat '" + victim + "'"), "victim");
  EXPECT_EQ(runCommand("cat '" + dir.file("a.mp4.part") + "'"), "mine");
  EXPECT_TRUE(fs::is_symlink(dir.file("b.mp4.part")));
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir.file(""))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.mp4", "a.mp4.part", "alert-1.ts", "b.mp4", "b.mp4.part", "victim"}));
  EXPECT_EQ(probe(dir.file("b.mp4")).streams.size(), 1u);
}

// The reader takes the input for what its name promises: an MPEG-TS file on disk. Another
// container or a list that points at other files or URLs is not followed.
TEST(TsToMp4, ReadsOnlyMpegTsFromALocalFile) {
  TempDir dir;
  const std::string mp4Inside = smallClip(dir, "disguised.ts", "mp4");
  ASSERT_TRUE(fs::exists(mp4Inside));
  const std::string playlist = dir.file("list.ts");
  runCommand("printf '#EXTM3U\\n#EXT-X-TARGETDURATION:1\\n#EXTINF:1,\\n" + mp4Inside +
             "\\n#EXT-X-ENDLIST\\n' > '" + playlist + "'");
  const std::string out = dir.file("out.mp4");
  for (const std::string& in : {mp4Inside, playlist, "concat:" + mp4Inside + "|" + mp4Inside}) {
    EXPECT_LT(QVMP4_TsToMp4(in.c_str(), 0, QVMP4_AUDIO_AAC, 8000, 1, out.c_str(), 0), 0) << in;
    EXPECT_FALSE(fs::exists(out)) << in;
    EXPECT_FALSE(fs::exists(out + ".part")) << in;
  }
}

}  // namespace
