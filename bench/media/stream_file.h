// Access units of an H.264/H.265 elementary stream file, read with libavformat.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AccessUnit {
  std::vector<uint8_t> data;
  bool key = false;
};

struct StreamFile {
  int width = 0;
  int height = 0;
  int codec = 0;  // media head codec id: 2 H.264, 3 H.265
  std::vector<AccessUnit> units;
};

// Throws std::runtime_error when the file cannot be read.
StreamFile readStreamFile(const std::string& path);
