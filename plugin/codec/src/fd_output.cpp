/*
 * Lets libavformat write through a plain file descriptor. The AVIOContext collects output in its
 * buffer and hands it to writeFd, or calls seekFd to move, and both read the descriptor through
 * the int pointer at each call. No read callback is set.
 */
#include "fd_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qvcodec {

namespace {

constexpr int kIoBufferSize = 64 * 1024;

int writeFd(void* opaque, uint8_t* buf, int size) {
  const int fd = *static_cast<int*>(opaque);
  int done = 0;
  while (done < size) {
    // write may take fewer bytes than asked, so the loop goes on from done.
    const ssize_t n = ::write(fd, buf + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return AVERROR(EIO);
    done += static_cast<int>(n);
  }
  return done;
}

int64_t seekFd(void* opaque, int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  // A size query, which must leave the file position alone.
  if (whence == AVSEEK_SIZE) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : AVERROR(errno);
  }
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

}  // namespace

int createNewFile(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

AVIOContext* fdOutput(int* fd) {
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) return nullptr;
  AVIOContext* io = avio_alloc_context(buffer, kIoBufferSize, 1, fd, nullptr, writeFd, seekFd);
  if (!io) av_free(buffer);
  return io;
}

void freeFdOutput(AVIOContext** io) {
  if (!*io) return;
  // libavformat may have replaced the buffer, so the context's current one is freed;
  // avio_context_free leaves it.
  av_freep(&(*io)->buffer);
  avio_context_free(io);
}

}  // namespace qvcodec
