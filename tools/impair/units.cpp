/*
 * Parses the numbers with units that the command lines take. Durations, percentages and rates
 * share one splitter, which cuts the text at the first character that is neither digit nor dot;
 * each parser then checks unit and range itself. Counts go through integer parsing instead, since
 * a double could not hold every 64-bit value. Failure is an empty optional without a message, so
 * the caller words the error.
 */
#include "units.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace nimbra::tools {
namespace {

// Splits "12.5ms" into 12.5 and "ms"; fails on an empty or non-finite number.
bool split_number(std::string_view text, double& number, std::string_view& unit) {
  // A sign is not part of the number, so "-5ms" stops at 0 and fails. This keeps negative values
  // out of the three callers.
  size_t i = 0;
  while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
  if (i == 0) return false;
  std::string digits(text.substr(0, i));
  char* end = nullptr;
  number = std::strtod(digits.c_str(), &end);
  // strtod must use up every character: "1.2.3" stops after "1.2" and is refused, and so is a lone
  // ".".
  if (end != digits.c_str() + digits.size() || !std::isfinite(number)) return false;
  unit = text.substr(i);
  return true;
}

}  // namespace

std::optional<int64_t> parse_duration_ns(std::string_view text) {
  double n = 0;
  std::string_view unit;
  if (!split_number(text, n, unit)) return std::nullopt;
  double scale;
  if (unit == "ns") scale = 1;
  else if (unit == "us") scale = 1e3;
  else if (unit == "ms") scale = 1e6;
  else if (unit == "s") scale = 1e9;
  else if (unit.empty() && n == 0) scale = 0;
  else return std::nullopt;
  double ns = n * scale;
  // One hour is the upper limit, which also keeps llround within int64_t. "1.5s" gives 1.5 * 1e9 =
  // 1500000000.
  if (ns > 3600e9) return std::nullopt;
  return static_cast<int64_t>(std::llround(ns));
}

std::optional<double> parse_percent(std::string_view text) {
  double n = 0;
  std::string_view unit;
  if (!split_number(text, n, unit)) return std::nullopt;
  if (!(unit == "%" || (unit.empty() && n == 0))) return std::nullopt;
  if (n > 100) return std::nullopt;
  return n / 100.0;
}

std::optional<uint64_t> parse_rate_bps(std::string_view text) {
  double n = 0;
  std::string_view unit;
  if (!split_number(text, n, unit)) return std::nullopt;
  static constexpr struct { std::string_view name; double scale; } units[] = {
      {"bit", 1},      {"kbit", 1e3},     {"mbit", 1e6},     {"gbit", 1e9},
      {"bps", 8},      {"kbps", 8e3},     {"mbps", 8e6},     {"gbps", 8e9},
  };
  for (const auto& u : units) {
    if (unit == u.name) {
      double bps = n * u.scale;
      // Checked before rounding, so "0.5bit" is refused rather than rounded up to 1. "10mbps"
      // gives 10 * 8e6 = 80000000.
      if (bps < 1 || bps > 1e12) return std::nullopt;
      return static_cast<uint64_t>(std::llround(bps));
    }
  }
  return std::nullopt;
}

std::optional<uint64_t> parse_count(std::string_view text, uint64_t max) {
  uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // ec reports a missing number or one beyond 64 bits; the ptr test refuses trailing text such as
  // "10x".
  if (ec != std::errc() || ptr != text.data() + text.size() || v > max) return std::nullopt;
  return v;
}

}  // namespace nimbra::tools
