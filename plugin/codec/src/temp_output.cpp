/*
 * Creates a new file beside the target, lends it out for writing through an AVIOContext, and moves
 * it onto the target name on commit. If no file could be made, io_ stays null and commit() returns
 * false.
 */
#include "temp_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "fd_output.h"

namespace qvcodec {

std::string TempOutput::randomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  // Both bounds are inclusive and sizeof counts the closing NUL, so the top index is 63 - 2 = 61,
  // the '9'.
  std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
  std::string out(6, ' ');
  for (char& c : out) c = kChars[pick(random)];
  return out;
}

TempOutput::TempOutput(const std::string& finalPath, const NameSuffix& suffix) : finalPath_(finalPath) {
  const size_t slash = finalPath.find_last_of('/');
  // The slash stays with the folder: "/a/b.mp4" splits into "/a/" and "b.mp4".
  const std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  // A taken random name is rare; a folder where a hundred in a row are taken is no place to write.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    const std::string path = folder + "." + name + "." + suffix();
    fd_ = createNewFile(path);
    if (fd_ >= 0) tempPath_ = path;
    else if (errno != EEXIST) return;
  }
  if (fd_ >= 0) io_ = fdOutput(&fd_);
}

TempOutput::~TempOutput() {
  freeFdOutput(&io_);
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !tempPath_.empty()) std::remove(tempPath_.c_str());
}

bool TempOutput::commit() {
  if (!io_ || committed_) return false;
  // Buffered bytes must go out first, so that a failed write shows in io_->error before the
  // rename.
  avio_flush(io_);
  if (io_->error < 0) return false;
  const bool closed = ::close(fd_) == 0;
  // Keeps the destructor from closing the descriptor a second time.
  fd_ = -1;
  if (!closed || std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) return false;
  committed_ = true;
  return true;
}

}  // namespace qvcodec
