#include "annexb.h"

namespace qvcodec {

namespace {

// Offset of the next 00 00 01 at or after pos, or size.
size_t findStartCode(const uint8_t* d, size_t size, size_t pos) {
  for (size_t i = pos; i + 2 < size; ++i) {
    if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) return i;
  }
  return size;
}

}  // namespace

void forEachNal(const uint8_t* data, size_t size,
                const std::function<void(const uint8_t*, size_t)>& fn) {
  size_t sc = findStartCode(data, size, 0);
  while (sc < size) {
    const size_t begin = sc + 3;
    size_t next = findStartCode(data, size, begin);
    size_t end = next;
    // Zero bytes in front of the next start code belong to it (00 00 00 01), not to this unit.
    while (end > begin && data[end - 1] == 0) --end;
    if (end > begin) fn(data + begin, end - begin);
    sc = next;
  }
}

}  // namespace qvcodec
