// Test streams made on the spot with libavcodec's encoders (x264, x265, AAC, A-law).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct EncodedFrame {
  std::vector<uint8_t> data;  // one access unit, Annex B
  bool key = false;
};

// One I420 picture, planes packed.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> y, u, v;
};

// A picture whose top half has one Y/U/V triple and whose bottom half another.
Picture twoBandPicture(int width, int height, uint8_t topY, uint8_t topU, uint8_t topV,
                       uint8_t bottomY, uint8_t bottomU, uint8_t bottomV);

// Encodes `count` pictures given by make(index) with "libx264" or "libx265": no B-frames, a key
// frame every `gop` pictures, parameter sets in front of every key frame.
std::vector<EncodedFrame> encodeVideo(const std::string& encoder, int width, int height, int count,
                                      int gop, const std::function<Picture(int)>& make,
                                      int fps = 25, const std::string& pixelFormat = "yuv420p");

// `count` AAC LC frames of a tone, each with its ADTS header.
std::vector<std::vector<uint8_t>> encodeAacAdts(int sampleRate, int channels, int count);

// G.711 A-law bytes of a tone.
std::vector<uint8_t> encodeAlaw(int sampleRate, int samples);

// Runs a command and returns its standard output.
std::string runCommand(const std::string& command);

}  // namespace testsupport
