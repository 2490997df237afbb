// An output file written under a temporary name and put in place by a rename once it is complete,
// so that its final name only ever shows a whole file.
#pragma once

#include <functional>
#include <string>

#include "ffmpeg_util.h"

namespace qvcodec {

class TempOutput {
 public:
  // Gives the varying part of a temporary name.
  using NameSuffix = std::function<std::string()>;
  // Six random letters and digits.
  static std::string randomSuffix();

  // Creates the temporary file ".<name>.<suffix>" in the folder of finalPath as a new file: a
  // name that is taken (by a file, or a link to anywhere) is passed over for the next suffix.
  // ok() tells whether that worked.
  explicit TempOutput(const std::string& finalPath, const NameSuffix& suffix = randomSuffix);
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
