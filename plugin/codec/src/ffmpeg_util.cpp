/*
 * Lowers FFmpeg's process-wide log level once, leaving an already quieter setting alone.
 */
#include "ffmpeg_util.h"

#include <mutex>

namespace qvcodec {

void quietFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (av_log_get_level() > AV_LOG_WARNING) av_log_set_level(AV_LOG_WARNING);
  });
}

}  // namespace qvcodec
