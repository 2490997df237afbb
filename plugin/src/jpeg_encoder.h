// Baseline JPEG (JFIF 1.01, 4:4:4, quality 75) from an I420 picture, for snapshots.
#pragma once

#include <cstdint>

namespace nimbra {

// Results of YuvToJpeg.
constexpr int kJpegOk = 0;
constexpr int kJpegNoMemory = -1;
constexpr int kJpegMissingInput = -3;
constexpr int kJpegNoRoom = -4;

// Encodes an I420 picture (Y plane of width x height bytes, then U and V of (width/2) x
// (height/2) each). The planes are used directly as Y, Cb and Cr. *capacity: in, the size of
// out; out, the JPEG's length. The capacity must be at least width x height x 1.5 bytes.
int YuvToJpeg(const uint8_t* yuv, uint32_t yuvLength, uint8_t* out, uint32_t* capacity, int width,
              int height);

}  // namespace nimbra
