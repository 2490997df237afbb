/*
 * Decides the fate of each packet from its arrival time, its size and a seeded generator. admit
 * tests loss first, then queues the packet on the rate-capped link, then adds delay and jitter and
 * settles order and duplication. A lost or overflowing packet returns early and leaves the link
 * and the order of later packets untouched. Arrival times must not go backwards.
 */
#include "model.h"

#include <algorithm>

namespace nimbra::impair {
namespace {

uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

// The stream number changes the seed, so two directions with one seed draw different sequences.
Rng::Rng(uint64_t seed, uint64_t stream) {
  uint64_t x = seed ^ (stream * 0xd1b54a32d192ed03ULL);
  for (auto& s : s_) s = splitmix64(x);
}

uint64_t Rng::next() {
  const uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

// The top 53 bits fit a double exactly, so the result stays below 1 and a probability of 1 always
// hits.
double Rng::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

Direction::Direction(const Conditions& conditions, uint64_t seed, uint64_t stream)
    : c_(conditions), rng_(seed, stream) {}

Fate Direction::admit(int64_t now_ns, size_t bytes) {
  // Always four draws, in this order, so that fates do not shift with the conditions or timing.
  const double u_loss = rng_.uniform();
  const double u_dup = rng_.uniform();
  const double u_reorder = rng_.uniform();
  const double u_jitter = rng_.uniform();

  ++stats_.packets;
  stats_.bytes += bytes;
  Fate fate;
  if (u_loss < c_.loss) {
    fate.drop = Fate::Drop::loss;
    ++stats_.lost;
    return fate;
  }

  int64_t sent_ns = now_ns;
  if (c_.rate_bps > 0) {
    while (!backlog_.empty() && backlog_.front() <= now_ns) backlog_.pop_front();
    if (backlog_.size() >= c_.limit) {
      fate.drop = Fate::Drop::overflow;
      ++stats_.overflow;
      return fate;
    }
    const auto serialise_ns =
        static_cast<int64_t>(static_cast<long double>(bytes) * 8 * 1e9 / c_.rate_bps);
    // A packet starts when the link is free: 1000 bytes at 8 Mbit/s take 1 ms, so two arriving at
    // 0 leave at 1 and 2 ms.
    link_free_ns_ = std::max(link_free_ns_, now_ns) + serialise_ns;
    backlog_.push_back(link_free_ns_);
    sent_ns = link_free_ns_;
  }

  int64_t delay = c_.delay_ns;
  if (c_.jitter_ns > 0) delay += static_cast<int64_t>((2 * u_jitter - 1) * static_cast<double>(c_.jitter_ns));
  delay = std::max<int64_t>(delay, 0);

  if (u_reorder < c_.reorder) {
    fate.reordered = true;
    fate.release_ns = sent_ns + delay + c_.reorder_gap_ns;
    ++stats_.reordered;
  } else {
    // Waiting for the previous release stops jitter from reordering. Reordered packets do not move
    // this mark, so later ones can pass them.
    fate.release_ns = std::max(sent_ns + delay, last_in_order_ns_);
    last_in_order_ns_ = fate.release_ns;
  }
  if (u_dup < c_.duplicate) {
    fate.duplicate = true;
    ++stats_.duplicated;
  }
  return fate;
}

}  // namespace nimbra::impair
