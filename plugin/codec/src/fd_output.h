// FFmpeg output through a file descriptor of our own, so that we choose how the file is created
// (new, never through a link) and can still read back what was written.
#pragma once

#include <string>

#include "ffmpeg_util.h"

namespace qvcodec {

// Creates path as a new file for reading and writing, with the mode a plain create gives; -1
// (errno EEXIST) when anything has that name already, a link to elsewhere or a dangling one
// included: an existing file is never written through.
int createNewFile(const std::string& path);

// An AVIOContext that writes and seeks in *fd, which must outlive it; null when out of memory.
// For AVFormatContext::pb with AVFMT_FLAG_CUSTOM_IO; free it with freeFdOutput.
AVIOContext* fdOutput(int* fd);
void freeFdOutput(AVIOContext** io);

}  // namespace qvcodec
