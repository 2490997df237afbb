// Media the simulated cloud serves by plain GET: alarm clips (MPEG-TS with H.264 video and AAC
// 8 kHz mono audio) and thumbnails (JPEG), made at run time with FFmpeg's libraries.
#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>

namespace cloudsim {

// An MPEG-TS clip of `seconds` seconds: H.264 320x240 at 10 fps and AAC-LC 8 kHz mono.
// Returns "" and fills `error` on failure.
std::string makeAlarmClip(int seconds, std::string& error);
// A 320x180 baseline JPEG of one colour derived from `seed`.
std::string makeThumbnail(unsigned seed, std::string& error);

class Media {
 public:
  void serve(const std::string& path, httplib::Response& res);

 private:
  std::mutex mu_;
  std::string clip_;
  std::map<unsigned, std::string> thumbs_;
};

}  // namespace cloudsim
