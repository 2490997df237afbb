// Writes RGBA pixels as a PNG file (8 bits per channel, colour type 6).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nimbra::harness {

// False with a reason in error when the file cannot be written.
bool WritePng(const std::string& path, const uint8_t* rgba, size_t width, size_t height, std::string* error);

}  // namespace nimbra::harness
