// An output file written under a temporary name and put in place by a rename once it is complete,
// so that its final name only ever shows a whole file.
#pragma once

#include <string>

#include "ffmpeg_util.h"

namespace qvcodec {

class TempOutput {
 public:
  // Creates the temporary file ".<name>.XXXXXX" in the folder of finalPath, exclusively: never an
  // existing file, never through a link. ok() tells whether that worked.
  explicit TempOutput(const std::string& finalPath);
  ~TempOutput();  // removes the temporary file unless it was committed
  TempOutput(const TempOutput&) = delete;
  TempOutput& operator=(const TempOutput&) = delete;

  bool ok() const { return io_ != nullptr; }
  // Writes and seeks in the temporary file; for AVFormatContext::pb with AVFMT_FLAG_CUSTOM_IO.
  AVIOContext* io() const { return io_; }
  // Flushes the file and renames it onto the final name; false (and nothing renamed) on failure.
  bool commit();

 private:
  std::string finalPath_;
  std::string tempPath_;
  int fd_ = -1;
  AVIOContext* io_ = nullptr;
  bool committed_ = false;
};

}  // namespace qvcodec
