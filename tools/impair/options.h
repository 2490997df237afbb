// Command line of the impairment tool.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model.h"

namespace nimbra::impair {

struct Options {
  std::optional<unsigned> queue_a2b, queue_b2a;
  Conditions a2b, b2a;
  uint64_t seed = 1;
  bool help = false;
};

// Parses argv[1..]; on bad input returns nothing and sets error to a message for the user.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

}  // namespace nimbra::impair
