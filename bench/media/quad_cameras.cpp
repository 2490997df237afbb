// Four cameras at once: each fed a 1080p25 stream in real time through its media object (decode
// thread, render thread, texture). Prints frames fed, frames shown and frames dropped per camera,
// and the shown rate.
#include <GLFW/glfw3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Orvo_API.h"
#include "device_point.h"
#include "stream_file.h"

namespace {

// Takes the place of the host's texture registry: it hands out ids, pulls the pixels on each
// notification and counts the notifications per id. The mutex guards the maps, as several cameras
// can call in at the same time.
class CountingRegistrar : public nimbra::TextureRegistrar {
 public:
  int64_t registerTexture(std::function<const nimbra::PixelBufferDesc*(size_t, size_t)> copy) override {
    std::lock_guard<std::mutex> l(m_);
    const int64_t id = next_++;
    copies_[id] = std::move(copy);
    shown_[id] = 0;
    return id;
  }
  // Copies the pixels as the host would when it repaints.
  void markFrameAvailable(int64_t id) override {
    // The callback is copied under the lock but run after it is released, so one camera's pixel
    // copy doesn't hold up the others. The count rises before the copy, so a notification whose
    // callback returns null is counted too.
    std::function<const nimbra::PixelBufferDesc*(size_t, size_t)> copy;
    {
      std::lock_guard<std::mutex> l(m_);
      copy = copies_[id];
      ++shown_[id];
    }
    // One buffer per calling thread, so cameras on different threads never write to the same
    // memory. It holds 3686400 bytes, and the memcpy relies on the descriptor offering at least
    // that many.
    thread_local std::vector<uint8_t> sink(1280 * 720 * 4);
    if (const nimbra::PixelBufferDesc* d = copy(1280, 720)) {
      std::memcpy(sink.data(), d->buffer, sink.size());
      // Hands the buffer back to its provider, so it must come after the memcpy.
      d->release_callback(d->release_context);
    }
  }
  // Calls done at once and leaves the map entries in place, so the count of an id can still be
  // read afterwards.
  void unregisterTexture(int64_t, std::function<void()> done) override { done(); }
  long shown(int64_t id) {
    std::lock_guard<std::mutex> l(m_);
    return shown_[id];
  }

 private:
  std::mutex m_;
  int64_t next_ = 1;
  std::map<int64_t, std::function<const nimbra::PixelBufferDesc*(size_t, size_t)>> copies_;
  std::map<int64_t, long> shown_;
};

// Builds one packet: a zeroed AV_HEAD filled from the stream and the access unit, followed
// directly by the unit's bytes. nFlag is 0 for a key unit and 1 for any other.
std::vector<uint8_t> withHead(const StreamFile& s, const AccessUnit& u, uint16_t seq, uint64_t ts) {
  AV_HEAD head{};
  std::memcpy(head.magic, AV_HEAD_MAGIC, 4);
  head.nCodecType = static_cast<uint16_t>(s.codec);
  head.nWidth = static_cast<uint16_t>(s.width);
  head.nHeight = static_cast<uint16_t>(s.height);
  head.nDataSize = static_cast<uint32_t>(u.data.size());
  head.nTimeStamp = ts;
  head.nFlag = u.key ? 0 : 1;
  head.nFPSOfVideo = 25;
  head.nSeq = seq;
  std::vector<uint8_t> out(sizeof head + u.data.size());
  std::memcpy(out.data(), &head, sizeof head);
  std::memcpy(out.data() + sizeof head, u.data.data(), u.data.size());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s stream.h264 seconds\n", argv[0]);
    return 2;
  }
  StreamFile s = readStreamFile(argv[1]);
  const int seconds = std::atoi(argv[2]);
  {
    // GLFW is initialised under the lock that nimbra provides for it, before any camera is
    // created.
    std::lock_guard<std::mutex> l(nimbra::glfwLock());
    glfwInit();
  }
  // Declared before cams and so destroyed after them, because each camera is given a pointer to
  // it.
  CountingRegistrar registrar;
  constexpr int kCameras = 4;
  std::vector<std::unique_ptr<nimbra::DevicePoint>> cams;
  std::vector<int64_t> ids;
  for (int i = 0; i < kCameras; ++i) {
    cams.push_back(std::make_unique<nimbra::DevicePoint>("cam" + std::to_string(i)));
    ids.push_back(cams.back()->preparePlay(&registrar));
    cams.back()->video_start_play(true);
  }
  std::vector<long> fed(kCameras, 0);
  std::vector<std::thread> feeders;
  // All feeders share this start time, so the four cameras get their frames in step.
  const auto start = std::chrono::steady_clock::now();
  for (int c = 0; c < kCameras; ++c) {
    feeders.emplace_back([&, c] {
      nimbra::DevicePoint& dp = *cams[c];
      const long total = static_cast<long>(seconds) * 25;
      for (long n = 0; n < total; ++n) {
        // Each deadline is counted from start, not from the previous frame, so delays don't add
        // up: frame 50 is due at 2000 ms even if frame 49 was late. A feeder that has fallen
        // behind sends without sleeping until it catches up.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(40 * n));
        // The stream repeats when it runs out: with 100 units, frame 250 sends unit 50. The
        // sequence number and timestamp come from n, so they run on across the repeat, the 16-bit
        // sequence number wrapping to 0 after 65535.
        const AccessUnit& u = s.units[static_cast<size_t>(n) % s.units.size()];
        auto bytes = withHead(s, u, static_cast<uint16_t>(n + 1), static_cast<uint64_t>(n) * 40);
        dp.videoCodec = s.codec;
        dp.fps = 25;
        // A frame due while the worker isn't running is skipped and not counted as fed, so it
        // doesn't show up as dropped.
        if (dp.videoWorkerState() != nimbra::kWorkerRunning) continue;
        auto frame = nimbra::videoFrameFromHead(bytes.data(), static_cast<uint32_t>(bytes.size()));
        if (frame) dp.rawVideoQueue.push(std::move(frame));
        // Each feeder writes only its own element and the totals are read after the joins, so fed
        // needs no lock.
        ++fed[c];
      }
    });
  }
  for (auto& t : feeders) t.join();
  // Taken before the drain pause, so the 600 ms don't lower the rates. The last frame of a 10 s
  // run is due at 9960 ms, so 250 frames per camera come out slightly above 25 per second.
  const double fedSecs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // let the queues drain
  std::printf("cores %u\n", std::thread::hardware_concurrency());
  long totalShown = 0, totalFed = 0;
  for (int c = 0; c < kCameras; ++c) {
    const long shown = registrar.shown(ids[c]);
    totalShown += shown;
    totalFed += fed[c];
    std::printf("camera %d fed %ld shown %ld dropped %ld\n", c, fed[c], shown, fed[c] - shown);
  }
  std::printf("shown per second per camera %.2f (fed %.2f)\n", totalShown / fedSecs / kCameras,
              totalFed / fedSecs / kCameras);
  std::printf("result quad_fed_per_camera %.2f fps higher quad_fed_per_camera\n", totalFed / fedSecs / kCameras);
  std::printf("result quad_shown_per_camera %.2f fps higher quad_fed_per_camera\n",
              totalShown / fedSecs / kCameras);
  std::printf("result quad_dropped_total %ld frames lower quad_fed_total\n", totalFed - totalShown);
  std::printf("result quad_fed_total %ld frames lower quad_fed_total\n", totalFed);
  for (auto& cam : cams) {
    cam->video_stop_play();
    cam->destroyPlay();
  }
  // Joined only after every camera has been told to stop, so the workers can wind down side by
  // side.
  for (auto& cam : cams) cam->videoWorker.join();
  return 0;
}
