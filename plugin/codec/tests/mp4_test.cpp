#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "QV_MP4.h"
#include "test_streams.h"
#include "ts_to_mp4.h"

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
  // The names in the folder (hidden ones too), sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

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

struct Box {
  std::string type;
  size_t at = 0;    // where the box starts
  size_t size = 0;  // header included
  size_t body = 0;  // where its content starts
};

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint64_t bigEndian(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes && at + i < b.size(); ++i) v = (v << 8) | b[at + i];
  return v;
}

// The boxes of an MP4 file that lie in [from, to), in order (one level).
std::vector<Box> boxesIn(const std::vector<uint8_t>& b, size_t from, size_t to) {
  std::vector<Box> out;
  for (size_t at = from; at + 8 <= to;) {
    Box box{std::string(b.begin() + static_cast<long>(at) + 4, b.begin() + static_cast<long>(at) + 8), at,
            bigEndian(b, at, 4), at + 8};
    if (box.size == 1) {
      box.size = bigEndian(b, at + 8, 8);
      box.body = at + 16;
    }
    if (box.size < 8 || at + box.size > to) break;
    out.push_back(box);
    at += box.size;
  }
  return out;
}

const Box* find(const std::vector<Box>& boxes, const std::string& type) {
  for (const Box& box : boxes)
    if (box.type == type) return &box;
  return nullptr;
}

std::vector<Box> children(const std::vector<uint8_t>& b, const Box* box) {
  return box ? boxesIn(b, box->body, box->at + box->size) : std::vector<Box>{};
}

// A full box's duration in seconds: mvhd (version, flags, times, timescale, duration) or mehd
// (version, flags, duration in the movie's timescale).
double seconds(const std::vector<uint8_t>& b, const Box& box, uint64_t timescale) {
  const bool wide = b[box.body] == 1;
  const size_t at = box.body + 4 + (box.type == "mvhd" ? (wide ? 20 : 12) : 0);
  return static_cast<double>(bigEndian(b, at, wide ? 8 : 4)) / static_cast<double>(timescale);
}

uint64_t movieTimescale(const std::vector<uint8_t>& b, const Box& mvhd) {
  return bigEndian(b, mvhd.body + 4 + (b[mvhd.body] == 1 ? 16 : 8), 4);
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
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("")), fs::directory_iterator()), 1);
}

// Closing finishes the file where it lies, whatever its length: the key-frame groups already on
// disk stay as they are (no second copy of the recording is made); the close adds the last group
// and the random-access index behind them and writes the whole duration into the header, where
// players read it.
TEST_P(Mp4Writer, ClosingAddsTheEndAndLeavesTheGroupsOnDisk) {
  const WriterCase c = GetParam();
  TempDir dir;
  const std::string path = dir.file("record-1.mp4");
  auto frames = video(c.encoder, 60, 10);  // key frames at 0, 0.4, ..., 2.0 s
  QVMP4Writer* w = nullptr;
  ASSERT_EQ(QVMP4_Create(&w), 0);
  ASSERT_EQ(QVMP4_Open(w, path.c_str(), 320, 240, c.videoCodec, 8000, 1, c.audioCodec, 0), 0);
  writeRecording(w, c, frames, frames.size());
  const std::vector<uint8_t> before = readFile(path);
  struct stat was {};
  ASSERT_EQ(::stat(path.c_str(), &was), 0);
  ASSERT_EQ(QVMP4_Close(w), 0);
  QVMP4_Destroy(&w);

  struct stat is {};
  ASSERT_EQ(::stat(path.c_str(), &is), 0);
  EXPECT_EQ(is.st_ino, was.st_ino) << "the file was replaced";
  const std::vector<uint8_t> after = readFile(path);
  const std::vector<Box> top = boxesIn(after, 0, after.size());
  const Box* firstGroup = find(top, "moof");
  ASSERT_NE(firstGroup, nullptr) << "no key-frame group in the finished file";
  ASSERT_LT(firstGroup->at, before.size());
  ASSERT_GE(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin() + static_cast<long>(firstGroup->at), before.end(),
                         after.begin() + static_cast<long>(firstGroup->at)))
      << "the groups written while recording changed";
  EXPECT_EQ(std::count_if(top.begin(), top.end(), [](const Box& b) { return b.type == "moof"; }), 6);
  EXPECT_EQ(top.back().type, "mfra");
  // One random-access entry per group and track.
  const std::vector<Box> index = children(after, &top.back());
  ASSERT_EQ(std::count_if(index.begin(), index.end(), [](const Box& b) { return b.type == "tfra"; }), 2);
  EXPECT_EQ(bigEndian(after, index[0].body + 12, 4), 6u);

  // The header tells the whole length: the movie's duration and the fragments' total.
  const std::vector<Box> moov = children(after, find(top, "moov"));
  const Box* mvhd = find(moov, "mvhd");
  ASSERT_NE(mvhd, nullptr);
  const uint64_t timescale = movieTimescale(after, *mvhd);
  ASSERT_GT(timescale, 0u);
  EXPECT_NEAR(seconds(after, *mvhd, timescale), 2.4, 0.2);
  const std::vector<Box> mvex = children(after, find(moov, "mvex"));
  const Box* mehd = find(mvex, "mehd");
  ASSERT_NE(mehd, nullptr);
  EXPECT_EQ(seconds(after, *mehd, timescale), seconds(after, *mvhd, timescale));
  EXPECT_NEAR(probe(path).duration, 2.4, 0.2);

  // A seek lands on the key frame before the time asked for, and plays from there.
  EXPECT_EQ(runCommand("ffprobe -v error -read_intervals 1.3%+#1 -select_streams v -show_entries "
                       "packet=pts_time,flags -of csv=p=0 '" + path + "'"),
            "1.200000,K_\n");
  EXPECT_EQ(runCommand("ffmpeg -v error -ss 1.3 -i '" + path + "' -f null - 2>&1"), "");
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

TEST(Mp4WriterEdges, OpenFailsInAMissingFolderOrOnATakenNameAndAnEmptyRecordingLeavesNoFile) {
  TempDir dir;
  QVMP4Writer* w = nullptr;
  QVMP4_Create(&w);
  EXPECT_LT(QVMP4_Open(w, dir.file("missing/r.mp4").c_str(), 320, 240, QVMP4_VIDEO_H264, 8000, 1,
                       QVMP4_AUDIO_AAC, 0), 0);
  EXPECT_LT(QVMP4_Open(w, dir.file("x.mp4").c_str(), 320, 240, 9, 8000, 1, QVMP4_AUDIO_AAC, 0), 0);
  // Whatever has the name already, a file or a link, is left as it is.
  const std::string victim = dir.file("victim");
  runCommand("printf victim > '" + victim + "'");
  fs::create_symlink(victim, dir.file("link.mp4"));
  for (const char* name : {"victim", "link.mp4"})
    EXPECT_EQ(QVMP4_Open(w, dir.file(name).c_str(), 320, 240, QVMP4_VIDEO_H264, 8000, 1, QVMP4_AUDIO_AAC, 0),
              QV_CODEC_ERR_OPEN_OUTPUT) << name;
  EXPECT_EQ(runCommand("cat '" + victim + "'"), "victim");
  EXPECT_TRUE(fs::is_symlink(dir.file("link.mp4")));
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
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"alert-1.mp4", "alert-1.ts"}));  // the input stays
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
  EXPECT_EQ(dir.names(), std::vector<std::string>{"junk.ts"});
  EXPECT_EQ(QVMP4_TsToMp4(nullptr, 0, 0, 0, 0, mp4.c_str(), 0), QV_CODEC_ERR_ARG);
}

// A 1 s clip of 160 x 120 H.264 in the given container; its path.
std::string smallClip(const TempDir& dir, const char* name, const char* format) {
  const std::string path = dir.file(name);
  runCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25 -t 1 -c:v libx264 "
             "-preset ultrafast -f " + std::string(format) + " '" + path + "'");
  return path;
}

// The conversion's temporary file is its own: a file or a link (to a file, or to nothing yet) that
// has the very name the converter picks is neither written through nor moved; the converter takes
// the next name, and nothing is left beside the output.
TEST(TsToMp4, TemporaryFileNeverTakesAnExistingName) {
  TempDir dir;
  const std::string ts = smallClip(dir, "alert-1.ts", "mpegts");
  ASSERT_TRUE(fs::exists(ts));
  const std::string victim = dir.file("victim");
  runCommand("printf victim > '" + victim + "'; printf mine > '" + dir.file(".a.mp4.taken1") + "'");
  fs::create_symlink(victim, dir.file(".a.mp4.taken2"));
  fs::create_symlink(dir.file("ghost"), dir.file(".a.mp4.taken3"));
  const std::vector<std::string> suffixes = {"taken1", "taken2", "taken3", "free"};
  size_t tried = 0;
  auto next = [&] { return tried < suffixes.size() ? suffixes[tried++] : "more" + std::to_string(tried++); };
  ASSERT_EQ(qvcodec::tsToMp4(ts.c_str(), QVMP4_AUDIO_AAC, 8000, 1, dir.file("a.mp4").c_str(), next), 0);
  EXPECT_EQ(tried, 4u);
  EXPECT_EQ(runCommand("cat '" + victim + "'"), "victim");
  EXPECT_EQ(runCommand("cat '" + dir.file(".a.mp4.taken1") + "'"), "mine");
  EXPECT_TRUE(fs::is_symlink(dir.file(".a.mp4.taken2")));
  EXPECT_TRUE(fs::is_symlink(dir.file(".a.mp4.taken3")));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".a.mp4.taken1", ".a.mp4.taken2", ".a.mp4.taken3", "a.mp4",
                                                   "alert-1.ts", "victim"}));  // no "ghost"
  EXPECT_EQ(probe(dir.file("a.mp4")).streams.size(), 1u);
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
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"disguised.ts", "list.ts"})) << in;
  }
}

}  // namespace
