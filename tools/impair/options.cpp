/*
 * Turns the tool's argument words into an Options value, or into one error message for the user. A
 * first pass stores the queue numbers and the seed directly and sorts the other options into three
 * lists: plain, a2b- and b2a- conditions. The lists then go through a table from name to setter,
 * plain ones first, so a one-direction value overwrites the plain one wherever it stood. An
 * unknown condition or a bad condition value therefore shows up only after all words have been
 * split. The queue numbers are checked against each other last.
 */
#include "options.h"

#include <functional>
#include <map>

#include "units.h"

namespace nimbra::impair {

const char* const kUsage =
    "usage: impair [--queue-a2b N] [--queue-b2a N] [CONDITIONS...] [--seed N]\n"
    "Applies network conditions to the packets that iptables' NFQUEUE target hands to queues N\n"
    "(one queue per direction, at least one). Each condition applies to both directions, or to\n"
    "one when written --a2b-NAME or --b2a-NAME (which wins over the plain form):\n"
    "  --delay T        one-way delay (e.g. 20ms, 500us)\n"
    "  --jitter T       delay varies uniformly within +-T; packet order is kept\n"
    "  --loss P         random loss (e.g. 1%, 0.5%)\n"
    "  --reorder P      a packet is held back --reorder-gap more, so later ones overtake it\n"
    "  --reorder-gap T  default 10ms\n"
    "  --dup P          a packet is sent twice\n"
    "  --rate R         rate cap (e.g. 50mbit, 800kbit, 10mbps); default none\n"
    "  --limit N        packets waiting for the rate cap before tail drop (default 1000)\n"
    "  --seed N         seed of the random choices (default 1): same seed, same fates\n"
    "Prints \"impair: ready\" once it listens, and its per-direction counts when it ends\n"
    "(SIGTERM or SIGINT).\n";

namespace {

using Setter = std::function<bool(Conditions&, const std::string&)>;

// Built on the first call and shared afterwards. A setter returns false and leaves the Conditions
// as they were when the text does not parse. Otherwise the comma expression stores the number and
// yields true: "20ms" for delay stores 20000000.
const std::map<std::string, Setter>& condition_setters() {
  static const std::map<std::string, Setter> setters = {
      {"delay", [](Conditions& c, const std::string& v) {
         auto t = tools::parse_duration_ns(v);
         return t && (c.delay_ns = *t, true);
       }},
      {"jitter", [](Conditions& c, const std::string& v) {
         auto t = tools::parse_duration_ns(v);
         return t && (c.jitter_ns = *t, true);
       }},
      {"reorder-gap", [](Conditions& c, const std::string& v) {
         auto t = tools::parse_duration_ns(v);
         return t && (c.reorder_gap_ns = *t, true);
       }},
      {"loss", [](Conditions& c, const std::string& v) {
         auto p = tools::parse_percent(v);
         return p && (c.loss = *p, true);
       }},
      {"reorder", [](Conditions& c, const std::string& v) {
         auto p = tools::parse_percent(v);
         return p && (c.reorder = *p, true);
       }},
      {"dup", [](Conditions& c, const std::string& v) {
         auto p = tools::parse_percent(v);
         return p && (c.duplicate = *p, true);
       }},
      {"rate", [](Conditions& c, const std::string& v) {
         auto r = tools::parse_rate_bps(v);
         return r && (c.rate_bps = *r, true);
       }},
      {"limit", [](Conditions& c, const std::string& v) {
         auto n = tools::parse_count(v, 1'000'000);
         // parse_count accepts 0, so it is refused here; the limit stays within 1..1000000.
         return n && *n > 0 && (c.limit = *n, true);
       }},
  };
  return setters;
}

}  // namespace

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
  Options o;
  // Plain conditions first, then the one-direction ones, whatever order they came in.
  std::vector<std::pair<std::string, std::string>> both, only_a2b, only_b2a;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    if (name == "--help" || name == "-h") {
      // Returns before the conditions are applied and the queues are checked, so --help works
      // alone and even after a mistyped condition.
      o.help = true;
      return o;
    }
    if (name.rfind("--", 0) != 0) {
      error = "unexpected argument '" + name + "'";
      return std::nullopt;
    }
    name = name.substr(2);
    std::string value;
    // Takes both "--loss=1%" and "--loss 1%". Only the first '=' splits. "--loss=" leaves an empty
    // value, which the setter refuses later.
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    } else if (i + 1 < args.size()) {
      // The next word is the value whatever it looks like: "--loss --dup" gives loss the value
      // "--dup", which fails as a bad value.
      value = args[++i];
    } else {
      error = "--" + name + " needs a value";
      return std::nullopt;
    }
    if (name == "queue-a2b" || name == "queue-b2a") {
      auto n = tools::parse_count(value, 65535);
      if (!n) {
        error = "--" + name + ": queue number 0..65535 expected, got '" + value + "'";
        return std::nullopt;
      }
      (name == "queue-a2b" ? o.queue_a2b : o.queue_b2a) = static_cast<unsigned>(*n);
    } else if (name == "seed") {
      auto n = tools::parse_count(value, UINT64_MAX);
      if (!n) {
        error = "--seed: a non-negative integer expected, got '" + value + "'";
        return std::nullopt;
      }
      o.seed = *n;
    } else if (name.rfind("a2b-", 0) == 0) {
      // Only the four-character prefix is cut here, so "a2b-loss" becomes "loss"; whether that
      // name exists is decided by the setter table.
      only_a2b.emplace_back(name.substr(4), value);
    } else if (name.rfind("b2a-", 0) == 0) {
      only_b2a.emplace_back(name.substr(4), value);
    } else {
      both.emplace_back(name, value);
    }
  }

  // Applies one condition to each target, or sets error and returns false. shown is the name as
  // the user typed it, so a message about --a2b-loss does not speak of --loss.
  auto apply = [&](const std::pair<std::string, std::string>& cond, const std::string& shown,
                   std::initializer_list<Conditions*> targets) {
    auto it = condition_setters().find(cond.first);
    if (it == condition_setters().end()) {
      error = "unknown option --" + shown;
      return false;
    }
    for (Conditions* c : targets) {
      if (!it->second(*c, cond.second)) {
        error = "--" + shown + ": bad value '" + cond.second + "'";
        return false;
      }
    }
    return true;
  };
  // Each list keeps the order of the command line, so the last of repeated options wins. With
  // "--a2b-loss 5% --loss 1%", both directions first get 0.01, then a2b gets 0.05.
  for (const auto& c : both)
    if (!apply(c, c.first, {&o.a2b, &o.b2a})) return std::nullopt;
  for (const auto& c : only_a2b)
    if (!apply(c, "a2b-" + c.first, {&o.a2b})) return std::nullopt;
  for (const auto& c : only_b2a)
    if (!apply(c, "b2a-" + c.first, {&o.b2a})) return std::nullopt;

  // Tests whether a number was given, not its value: queue 0 counts as given.
  if (!o.queue_a2b && !o.queue_b2a) {
    error = "give --queue-a2b and/or --queue-b2a";
    return std::nullopt;
  }
  if (o.queue_a2b && o.queue_b2a && *o.queue_a2b == *o.queue_b2a) {
    error = "--queue-a2b and --queue-b2a must differ";
    return std::nullopt;
  }
  return o;
}

}  // namespace nimbra::impair
