// Sound through the camera's audio threads onto SDL's disk driver, which writes what the device
// plays into a file: the test reads back what a listener would have heard.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "audio_rig.h"

namespace fs = std::filesystem;
using namespace nimbra;
using mediatest::waitUntil;

namespace {

// Starts of SDL's audio sub-system by the plug-in (counted by the SDL_InitSubSystem below).
std::atomic<int> audioInits{0};

}  // namespace

// In place of SDL's own for the plug-in's calls: counts them and passes them on.
extern "C" int SDL_InitSubSystem(Uint32 flags) {
  using Real = int (*)(Uint32);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "SDL_InitSubSystem"));
  if (flags & SDL_INIT_AUDIO) ++audioInits;
  return real(flags);
}

namespace {

class PlayRig {
 public:
  PlayRig(int rate, int channels, int bits, SteadyClock clock = std::chrono::steady_clock::now)
      : rate_(rate), channels_(channels), bits_(bits) {
    static int counter = 0;
    file_ = fs::temp_directory_path() / ("sdl-disk-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".raw");
    fs::remove(file_);
    ::setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    dp.setAudioParams(rate, bits, channels);
    dp.videoPlaying = true;
    dp.audioWorker.start([this] { audioDecodeThread(dp); }, [this, clock] { audioPlayThread(dp, clock); });
    waitUntil([this] { return dp.audioWorkerState() == kWorkerRunning; });
  }
  ~PlayRig() {
    dp.shutdown();
    fs::remove(file_);
  }

  // Sends `seconds` of the camera's 440 Hz tone; returns the PCM bytes that make.
  size_t sendTone(int32_t kind, double seconds, uint64_t ts = 1000) {
    size_t pcm = 0;
    auto send = [&](const std::vector<uint8_t>& bytes, size_t samples, uint64_t step) {
      waitUntil([&] { return dp.rawAudioQueue.size() < 4; });
      if (mediatest::receiveAudio(dp, kind, ts, bytes)) pcm += samples * static_cast<size_t>(channels_ * bits_ / 8);
      ts += step;
    };
    if (kind == kAudioKindAac) {
      const int frames = static_cast<int>(seconds * rate_ / 1024);
      for (auto& p : mediatest::aacPayloads(rate_, channels_, frames)) send(p, 1024, 1024 * 1000 / static_cast<uint64_t>(rate_));
    } else {
      auto alaw = testsupport::encodeAlaw(rate_, static_cast<int>(seconds * rate_));
      for (size_t at = 0; at + 160 <= alaw.size(); at += 160)
        send(mediatest::g711aFrame({alaw.begin() + at, alaw.begin() + at + 160}, ts), 160, 20);
    }
    return pcm;
  }
  size_t written() const {
    std::error_code ec;
    const auto n = fs::file_size(file_, ec);
    return ec ? 0 : n;
  }
  bool deviceOpened() const { return fs::exists(file_); }
  // Waits until the device has played `bytes` and two more of its buffers.
  bool played(size_t bytes) const {
    const size_t buffer = 2048u * static_cast<size_t>(channels_ * bits_ / 8);
    return waitUntil([&] { return written() >= bytes + 2 * buffer; });
  }
  // The first channel of what the device played.
  std::vector<double> heard() const {
    std::ifstream in(file_, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> out;
    const size_t step = static_cast<size_t>(channels_ * bits_ / 8);
    for (size_t i = 0; i + step <= raw.size(); i += step) {
      if (bits_ == 8) out.push_back(static_cast<int8_t>(raw[i]));
      else out.push_back(static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8)));
    }
    return out;
  }

  DevicePoint dp{"cam-sound"};

 private:
  int rate_, channels_, bits_;
  fs::path file_;
};

struct ToneCase {
  int32_t kind;
  int rate, channels, bits;
};

class Playback : public ::testing::TestWithParam<ToneCase> {};

// The device plays in the camera's format (rate, channels, sample width) and the tone keeps its
// pitch: a 16 kHz stereo camera is not played as 8 kHz mono.
TEST_P(Playback, TheCamerasToneComesOutAtItsPitch) {
  const ToneCase c = GetParam();
  PlayRig rig(c.rate, c.channels, c.bits);
  const size_t pcm = rig.sendTone(c.kind, 1.5);
  ASSERT_GT(pcm, 0u);
  ASSERT_TRUE(rig.played(pcm)) << rig.written() << " of " << pcm;
  auto samples = rig.heard();
  double peak = 0;
  for (double s : samples) peak = std::max(peak, std::abs(s));
  EXPECT_GT(peak, c.bits == 8 ? 20 : 5000);  // a quarter of full scale and more
  EXPECT_NEAR(mediatest::dominantFrequency(samples, c.rate), 440, 10);
}

INSTANTIATE_TEST_SUITE_P(Formats, Playback,
                         ::testing::Values(ToneCase{kAudioKindAac, 8000, 1, 16}, ToneCase{kAudioKindAac, 8000, 1, 8},
                                           ToneCase{kAudioKindAac, 16000, 2, 16},
                                           ToneCase{kAudioKindG711a, 8000, 1, 16}));

// Muted, or too far behind the picture, nothing reaches the device (it is not even opened);
// "startAudio" then brings the sound.
TEST(Playback, MutedOrLateSoundNeverReachesTheDevice) {
  PlayRig rig(8000, 1, 16);
  rig.dp.setMute(true);  // "stopAudio": the media callback queues nothing
  EXPECT_EQ(rig.sendTone(kAudioKindAac, 0.5), 0u);

  rig.dp.setMute(false);  // "startAudio"
  rig.dp.lastVideoTimestamp = 100000;  // the picture is far ahead of this sound
  ASSERT_GT(rig.sendTone(kAudioKindAac, 0.5, 1000), 0u);
  ASSERT_TRUE(waitUntil([&] { return rig.dp.rawAudioQueue.size() == 0 && rig.dp.pcmQueue.size() == 0; }));
  EXPECT_FALSE(rig.deviceOpened());

  const size_t pcm = rig.sendTone(kAudioKindAac, 1.0, 99900);  // within 200 ms of the picture
  ASSERT_TRUE(rig.played(pcm));
  EXPECT_NEAR(mediatest::dominantFrequency(rig.heard(), 8000), 440, 10);
}

// A machine where SDL's audio cannot start (the driver named does not exist): however many blocks
// come, the camera's play thread tries to start it once per rest, not once per block (each try
// holds SDL's process-wide lock, which every camera's sound needs). Once a driver works, the
// sound comes after the rest, without a new play.
TEST(Playback, SoundThatCannotStartIsTriedAgainAfterTheRestNotForEveryBlock) {
  std::atomic<std::chrono::steady_clock::time_point> time{std::chrono::steady_clock::now()};
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  PlayRig rig(8000, 1, 16, [&] { return time.load(); });
  const int before = audioInits;
  auto drained = [&] { return rig.dp.rawAudioQueue.size() == 0 && rig.dp.pcmQueue.size() == 0; };

  ASSERT_GT(rig.sendTone(kAudioKindG711a, 2.0), 0u);  // 100 blocks of 20 ms
  ASSERT_TRUE(waitUntil(drained));
  EXPECT_EQ(audioInits - before, 1);
  time = time.load() + kSoundStartRest - std::chrono::milliseconds(1);
  ASSERT_GT(rig.sendTone(kAudioKindG711a, 0.5), 0u);
  ASSERT_TRUE(waitUntil(drained));
  EXPECT_EQ(audioInits - before, 1) << "tried again within the rest";
  EXPECT_FALSE(rig.deviceOpened());

  ::setenv("SDL_AUDIODRIVER", "disk", 1);  // a driver that works
  time = time.load() + std::chrono::milliseconds(1);
  const size_t pcm = rig.sendTone(kAudioKindG711a, 1.0, 5000);
  ASSERT_TRUE(rig.played(pcm)) << rig.written() << " of " << pcm;
  EXPECT_EQ(audioInits - before, 2);
  EXPECT_NEAR(mediatest::dominantFrequency(rig.heard(), 8000), 440, 10);
}

}  // namespace
