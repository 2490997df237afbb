// Frame records moved between a camera's threads. Each owns a copy of its bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "picture_pool.h"

namespace nimbra {

// Owned bytes; empty when the copy could not be allocated.
struct FrameBytes {
  PictureBuffer data;
  uint32_t size = 0;

  FrameBytes() = default;
  FrameBytes(const uint8_t* src, uint32_t n) : data(new (std::nothrow) uint8_t[n ? n : 1]), size(n) {
    if (!data) {
      size = 0;
      return;
    }
    if (n) std::memcpy(data.get(), src, n);
  }
  // Takes over a buffer that already holds n bytes.
  static FrameBytes adopt(PictureBuffer buffer, uint32_t n) {
    FrameBytes b;
    b.data = std::move(buffer);
    b.size = b.data ? n : 0;
    return b;
  }
  bool ok() const { return data != nullptr; }
};

// An encoded video frame as received.
struct VideoFrame {
  int32_t frameType = 0;  // 0 key frame, 1 or 2 other frames
  int32_t width = 0;
  int32_t height = 0;
  uint64_t timestamp = 0;  // milliseconds
  int32_t length = 0;
  int32_t fps = 0;
  int32_t seq = 0;
  int32_t codec = 2;  // the head's codec id: 2 H.264, 3 H.265
  FrameBytes bytes;

  // Frame types other than 0, 1 and 2 count as key frames (0).
  static int32_t normaliseType(int32_t flag) { return flag == 1 || flag == 2 ? flag : 0; }
  bool isKey() const { return frameType == 0; }
  const uint8_t* data() const { return bytes.data.get(); }
};

// One I420 picture.
struct DecodedFrame {
  uint64_t timestamp = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t fps = 0;
  uint32_t length = 0;
  FrameBytes bytes;
  const uint8_t* data() const { return bytes.data.get(); }
};

struct AudioFrame {
  int32_t kind = 0;  // 0 AAC, 1 G.711A
  uint64_t timestamp = 0;
  uint32_t size = 0;
  FrameBytes bytes;
  const uint8_t* data() const { return bytes.data.get(); }
};

struct PcmFrame {
  uint64_t timestamp = 0;
  uint32_t length = 0;
  FrameBytes bytes;
  const uint8_t* data() const { return bytes.data.get(); }
};

}  // namespace nimbra
