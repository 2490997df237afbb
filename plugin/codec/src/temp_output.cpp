#include "temp_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <vector>

namespace qvcodec {

namespace {

constexpr int kIoBufferSize = 64 * 1024;

int writeFd(void* opaque, uint8_t* buf, int size) {
  const int fd = *static_cast<int*>(opaque);
  int done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, buf + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return AVERROR(EIO);
    done += static_cast<int>(n);
  }
  return done;
}

int64_t seekFd(void* opaque, int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  if (whence == AVSEEK_SIZE) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : AVERROR(errno);
  }
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

// The file mode a plain create would give: 0666 less the process's umask (read without changing
// it, as another thread may create files meanwhile).
mode_t createMode() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "Umask:") {
      unsigned mask = 022;
      status >> std::oct >> mask;
      return static_cast<mode_t>(0666 & ~mask);
    }
    status.ignore(4096, '\n');
  }
  return 0644;
}

}  // namespace

TempOutput::TempOutput(const std::string& finalPath) : finalPath_(finalPath) {
  const size_t slash = finalPath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  std::vector<char> path(folder.begin(), folder.end());
  const std::string tail = "." + name + ".XXXXXX";
  path.insert(path.end(), tail.begin(), tail.end());
  path.push_back('\0');
  fd_ = ::mkostemp(path.data(), O_CLOEXEC);  // O_CREAT | O_EXCL: no existing file, no link
  if (fd_ < 0) return;
  tempPath_ = path.data();
  ::fchmod(fd_, createMode());
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (buffer) io_ = avio_alloc_context(buffer, kIoBufferSize, 1, &fd_, nullptr, writeFd, seekFd);
  if (!io_) av_free(buffer);
}

TempOutput::~TempOutput() {
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !tempPath_.empty()) std::remove(tempPath_.c_str());
}

bool TempOutput::commit() {
  if (!io_ || committed_) return false;
  avio_flush(io_);
  if (io_->error < 0) return false;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!closed || std::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) return false;
  committed_ = true;
  return true;
}

}  // namespace qvcodec
