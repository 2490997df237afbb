// Parsing of the human units the network tools take on their command lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nimbra::tools {

// "20ms", "500us", "1.5s", "250ns", or "0". Nanoseconds, or nothing when malformed or negative.
std::optional<int64_t> parse_duration_ns(std::string_view text);

// "1%", "0.5%", or "0". A fraction in [0, 1], or nothing when malformed or out of range.
std::optional<double> parse_percent(std::string_view text);

// tc-style rates: "50mbit", "1gbit", "800kbit", "9600bit" (bits per second, powers of 1000) and
// "10mbps", "100kbps", "500bps" (bytes per second). Bits per second, or nothing when malformed or 0.
std::optional<uint64_t> parse_rate_bps(std::string_view text);

// A non-negative integer no larger than max.
std::optional<uint64_t> parse_count(std::string_view text, uint64_t max);

}  // namespace nimbra::tools
