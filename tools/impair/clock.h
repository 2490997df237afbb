// The monotonic clock the network tools time packets with, in nanoseconds.
#pragma once

#include <time.h>

#include <cstdint>

namespace nimbra::tools {

inline int64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace nimbra::tools
