// What happens to each packet of one direction: the impairment model, free of any I/O so that it
// can be tested and replayed. Every packet draws the same four random numbers whatever the
// conditions, so the n-th packet of a direction meets the same fate for the same seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace nimbra::impair {

struct Conditions {
  int64_t delay_ns = 0;
  int64_t jitter_ns = 0;          // uniform within +-jitter; never reorders on its own
  double loss = 0;                // fractions in [0, 1]
  double reorder = 0;             // held back reorder_gap_ns more, so later packets overtake it
  double duplicate = 0;           // a second copy leaves right after the packet
  int64_t reorder_gap_ns = 10'000'000;
  uint64_t rate_bps = 0;          // 0: no cap
  size_t limit = 1000;            // packets waiting for the rate cap before tail drop
};

// xoshiro256**, seeded through splitmix64: the same numbers on every platform and compiler.
class Rng {
 public:
  Rng(uint64_t seed, uint64_t stream);
  uint64_t next();
  double uniform();  // [0, 1)

 private:
  uint64_t s_[4];
};

struct Fate {
  enum class Drop { none, loss, overflow };
  Drop drop = Drop::none;
  int64_t release_ns = 0;  // when the packet goes on (only when not dropped)
  bool duplicate = false;
  bool reordered = false;
};

struct DirectionStats {
  uint64_t packets = 0, bytes = 0, lost = 0, overflow = 0, duplicated = 0, reordered = 0;
};

class Direction {
 public:
  Direction(const Conditions& conditions, uint64_t seed, uint64_t stream);

  // A packet of `bytes` arrived at now_ns (monotonic); decides its fate.
  Fate admit(int64_t now_ns, size_t bytes);

  const Conditions& conditions() const { return c_; }
  const DirectionStats& stats() const { return stats_; }

 private:
  Conditions c_;
  Rng rng_;
  DirectionStats stats_;
  int64_t link_free_ns_ = 0;     // when the rate-capped link finishes what it was given
  int64_t last_in_order_ns_ = 0; // packets that are not reordered keep their order
  std::deque<int64_t> backlog_;  // departure times of packets still waiting for the rate cap
};

}  // namespace nimbra::impair
