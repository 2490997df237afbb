/*
 * Builds the whole PNG in memory and writes it in one go: rows are gathered, compressed with zlib
 * and wrapped in chunks. The target is opened only after compression has succeeded, so earlier
 * failures leave an existing file as it was. Each failure sets the error text and returns false.
 */
#include "png_writer.h"

#include <zlib.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace nimbra::harness {
namespace {

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// The length counts the data alone, while the checksum covers type and data, hence the remembered
// type_at.
void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutBigEndian32(out, static_cast<uint32_t>(data.size()));
  size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + type_at, static_cast<uInt>(4 + data.size()));
  PutBigEndian32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool WritePng(const std::string& path, const uint8_t* rgba, size_t width, size_t height, std::string* error) {
  if (width == 0 || height == 0 || width > 0x7fffffff / 4 || height > 0x7fffffff) {
    *error = "picture size out of range";
    return false;
  }
  // Each row: filter type 0 (none), then its pixels.
  std::vector<uint8_t> raw;
  // One extra byte per row for the filter type: a 2 by 2 picture takes 2 * (8 + 1) = 18 bytes.
  raw.reserve(height * (width * 4 + 1));
  for (size_t y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgba + y * width * 4, rgba + (y + 1) * width * 4);
  }
  // Starts as the worst-case size; compress2 replaces it with the real one, to which packed is
  // then cut.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
    *error = "compression failed";
    return false;
  }
  packed.resize(packed_size);

  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian32(header, static_cast<uint32_t>(width));
  PutBigEndian32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // depth 8, RGBA, deflate, adaptive filters, no interlace
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});

  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!out) {
    *error = "cannot open " + path + " for writing";
    return false;
  }
  if (std::fwrite(file.data(), 1, file.size(), out.get()) != file.size()) {
    *error = "cannot write " + path;
    return false;
  }
  // Closing flushes buffered bytes, so a write error may show only here. release() keeps the
  // pointer from closing the file twice.
  if (std::fclose(out.release()) != 0) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace nimbra::harness
