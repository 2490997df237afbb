/*
 * Tests the parsing of units and options and the packet model with GoogleTest. The model tests
 * feed Direction made-up arrival times and fixed seeds, so they need neither a clock nor a network
 * and give the same result on each run. The run helper collects the fates for evenly spaced
 * packets, while tests that need the counters drive a Direction themselves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model.h"
#include "options.h"
#include "units.h"

namespace nimbra::impair {
namespace {

TEST(Units, ParsesWhatTheCommandLineTakesAndRejectsTheRest) {
  using namespace nimbra::tools;
  EXPECT_EQ(parse_duration_ns("20ms"), 20'000'000);
  EXPECT_EQ(parse_duration_ns("1.5s"), 1'500'000'000);
  EXPECT_EQ(parse_duration_ns("250us"), 250'000);
  EXPECT_EQ(parse_duration_ns("0"), 0);
  // A number other than 0 needs a unit directly behind it; signs, exponents, unknown units and
  // very long times are refused.
  for (const char* bad : {"", "ms", "20", "-5ms", "20 ms", "20min", "1e3ms", "99999s"})
    EXPECT_FALSE(parse_duration_ns(bad)) << bad;

  EXPECT_DOUBLE_EQ(*parse_percent("1%"), 0.01);
  EXPECT_DOUBLE_EQ(*parse_percent("0.5%"), 0.005);
  EXPECT_DOUBLE_EQ(*parse_percent("0"), 0);
  for (const char* bad : {"1", "101%", "%", "x%", "-1%"}) EXPECT_FALSE(parse_percent(bad)) << bad;

  EXPECT_EQ(parse_rate_bps("50mbit"), 50'000'000u);
  EXPECT_EQ(parse_rate_bps("800kbit"), 800'000u);
  // mbps counts bytes and mbit counts bits, hence the factor of eight.
  EXPECT_EQ(parse_rate_bps("10mbps"), 80'000'000u);
  EXPECT_EQ(parse_rate_bps("1gbit"), 1'000'000'000u);
  for (const char* bad : {"50", "0mbit", "50mb", "fast"}) EXPECT_FALSE(parse_rate_bps(bad)) << bad;
}

std::optional<Options> parse(std::vector<std::string> args, std::string* error = nullptr) {
  std::string e;
  auto o = parse_options(args, e);
  if (error) *error = e;
  return o;
}

TEST(Options, OneDirectionConditionsWinOverBothWhateverTheOrder) {
  // Puts the one-direction delay before the general one, so plain last-one-wins parsing would fail
  // here. The loss uses the joined form with an equals sign.
  auto o = parse({"--queue-a2b", "0", "--queue-b2a", "1", "--a2b-delay", "5ms", "--delay", "20ms",
                  "--loss=1%", "--b2a-rate", "50mbit", "--seed", "7"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->a2b.delay_ns, 5'000'000);
  EXPECT_EQ(o->b2a.delay_ns, 20'000'000);
  EXPECT_DOUBLE_EQ(o->a2b.loss, 0.01);
  EXPECT_DOUBLE_EQ(o->b2a.loss, 0.01);
  EXPECT_EQ(o->a2b.rate_bps, 0u);
  EXPECT_EQ(o->b2a.rate_bps, 50'000'000u);
  EXPECT_EQ(o->seed, 7u);
}

TEST(Options, BadCommandLinesSayWhatIsWrong) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--delay", "20ms"}, "give --queue-a2b"},
      {{"--queue-a2b", "3", "--queue-b2a", "3"}, "must differ"},
      {{"--queue-a2b", "0", "--latency", "5ms"}, "unknown option --latency"},
      {{"--queue-a2b", "0", "--b2a-loss", "2"}, "--b2a-loss: bad value '2'"},
      {{"--queue-a2b", "0", "--delay"}, "--delay needs a value"},
      {{"--queue-a2b", "70000"}, "queue number"},
      {{"--queue-a2b", "0", "stray"}, "unexpected argument 'stray'"},
      {{"--queue-a2b", "0", "--limit", "0"}, "--limit: bad value"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(parse(c.args, &error));
    // Looks for a part of the message only, so the wording around it may change.
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
  }
}

// Packet i arrives at i times the spacing with 1000 bytes, always on stream 0.
std::vector<Fate> run(const Conditions& c, uint64_t seed, int n, int64_t spacing_ns = 1'000'000) {
  Direction d(c, seed, 0);
  std::vector<Fate> fates;
  for (int i = 0; i < n; ++i) fates.push_back(d.admit(i * spacing_ns, 1000));
  return fates;
}

// Walks the length of a, so b must be at least as long. The reordered flag is not compared.
bool same(const std::vector<Fate>& a, const std::vector<Fate>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].drop != b[i].drop || a[i].release_ns != b[i].release_ns || a[i].duplicate != b[i].duplicate)
      return false;
  return true;
}

TEST(Model, SameSeedSameFatesAndTheNthPacketsFateDoesNotDependOnOtherConditions) {
  Conditions c;
  c.loss = 0.1;
  c.duplicate = 0.05;
  c.jitter_ns = 2'000'000;
  c.delay_ns = 10'000'000;
  EXPECT_TRUE(same(run(c, 7, 2000), run(c, 7, 2000)));
  EXPECT_FALSE(same(run(c, 7, 2000), run(c, 8, 2000)));

  Conditions loss_only;
  loss_only.loss = 0.1;
  auto with_all = run(c, 7, 2000), with_loss = run(loss_only, 7, 2000);
  // With no rate cap in either run, loss is the only possible drop. Equal drops show that
  // duplication and jitter do not shift the draws that decide loss.
  for (size_t i = 0; i < with_all.size(); ++i) ASSERT_EQ(with_all[i].drop, with_loss[i].drop) << i;
}

TEST(Model, RatesOfLossDuplicationAndReorderingMatchTheirProbabilities) {
  Conditions c;
  c.loss = 0.02;
  c.duplicate = 0.05;
  c.reorder = 0.1;
  const int n = 100'000;
  Direction d(c, 1, 0);
  for (int i = 0; i < n; ++i) d.admit(i * 1000, 100);
  auto within = [&](uint64_t count, double p, double kept) {
    // Allows five standard deviations of a binomial count. For loss the mean is 2000 and the
    // deviation about 44, so roughly 1779 to 2221 passes.
    const double mean = kept * p, sd = std::sqrt(kept * p * (1 - p));
    EXPECT_NEAR(static_cast<double>(count), mean, 5 * sd) << p;
  };
  within(d.stats().lost, 0.02, n);
  // Lost packets return before duplication and reordering are decided, so those two rates are
  // measured against the packets that were kept.
  const double kept = static_cast<double>(n - d.stats().lost);
  within(d.stats().duplicated, 0.05, kept);
  within(d.stats().reordered, 0.1, kept);
}

TEST(Model, JitterKeepsOrderButReorderedPacketsAreOvertaken) {
  Conditions c;
  c.delay_ns = 20'000'000;
  c.jitter_ns = 5'000'000;
  c.reorder = 0.05;
  c.reorder_gap_ns = 10'000'000;
  auto fates = run(c, 3, 5000, 200'000);
  int64_t last = 0;
  int overtaken = 0;
  for (size_t i = 0; i < fates.size(); ++i) {
    const Fate& f = fates[i];
    // The delay of 20 ms less the full jitter of 5 ms leaves at least 15 ms after arrival.
    EXPECT_GE(f.release_ns, static_cast<int64_t>(i) * 200'000 + 15'000'000);
    if (f.reordered) {
      // Counts a reordered packet only if the very next one leaves before it. About 250 of the
      // 5000 are reordered, so more than 100 leaves ample room.
      overtaken += i + 1 < fates.size() && fates[i + 1].release_ns < f.release_ns;
      continue;
    }
    EXPECT_GE(f.release_ns, last) << i;
    last = f.release_ns;
  }
  EXPECT_GT(overtaken, 100);
}

// All 15 packets arrive at time 0, so nothing has left the backlog when the eleventh finds 10
// waiting and overflows. By 20 ms the link, free since 10 ms, is empty, and one more packet needs
// just its own 1 ms, leaving at 21 ms.
TEST(Model, RateCapSpacesPacketsAndDropsBeyondTheLimit) {
  Conditions c;
  c.rate_bps = 8'000'000;  // 1000 bytes per millisecond
  c.limit = 10;
  Direction d(c, 1, 0);
  // A burst of 15 packets of 1000 bytes at once: 10 queue up 1 ms apart, 5 overflow.
  std::vector<Fate> fates;
  for (int i = 0; i < 15; ++i) fates.push_back(d.admit(0, 1000));
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(fates[i].drop, Fate::Drop::none) << i;
    EXPECT_EQ(fates[i].release_ns, (i + 1) * 1'000'000);
  }
  for (int i = 10; i < 15; ++i) EXPECT_EQ(fates[i].drop, Fate::Drop::overflow) << i;
  EXPECT_EQ(d.stats().overflow, 5u);
  // Once the link has drained, packets pass at once again.
  EXPECT_EQ(d.admit(20'000'000, 1000).release_ns, 21'000'000);
}

}  // namespace
}  // namespace nimbra::impair
