// netprobe: measures what a network path does to UDP datagrams and TCP streams, for the tests and
// benchmarks of the network tools.
//   udp-echo  --bind A:P [--no-echo] [--idle T]
//       answers every datagram with its header and the sender's address as seen here; at exit
//       (idle time, SIGTERM or SIGINT) prints what arrived: counts, duplicates, reordering, rate.
//   udp-send  --to A:P [--bind A:P] [--count N] [--interval T] [--size B] [--wait T] [--until-echoed]
//       sends numbered datagrams at a steady pace and prints round trips, losses, reordering,
//       duplicates and the address the echo side saw (what a NAT made of ours). --until-echoed
//       ends the wait as soon as every datagram has been echoed once.
//   tcp-sink  --bind A:P [--idle T]
//       takes connections one after another, reads each to its end, answers the byte count.
//   tcp-send  --to A:P [--seconds T] [--bind A:P]
//       writes as fast as the path allows for T, prints connect time and goodput.
// Output is "key=value" words on one line, for scripts.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "clock.h"
#include "units.h"

namespace {

using nimbra::tools::parse_count;
using nimbra::tools::parse_duration_ns;

constexpr uint32_t kMagic = 0x4e505242;  // "NPRB"
// 4 bytes of magic, 4 of sequence number and 8 of time make 16. The echoed address follows them.
constexpr size_t kHeader = 16;           // magic, sequence number, send time (ns)

// The handler does nothing but set this flag; the receiving loops look at it between polls.
volatile sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

int64_t now_ns() { return nimbra::tools::monotonic_ns(); }

[[noreturn]] void die(const std::string& msg) {
  std::fprintf(stderr, "netprobe: %s\n", msg.c_str());
  // Status 2 stands for bad usage or a failed call, apart from the 1 that tcp_send returns when
  // byte counts differ.
  std::exit(2);
}

[[noreturn]] void die_errno(const std::string& msg) { die(msg + ": " + std::strerror(errno)); }

// Splits at the last colon. An option that was not given arrives as empty text, has no colon and
// ends the program here; that is how --bind and --to are enforced where they are required.
sockaddr_in parse_endpoint(const std::string& text) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos) die("address:port expected, got '" + text + "'");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  auto port = parse_count(text.substr(colon + 1), 65535);
  if (!port || inet_pton(AF_INET, text.substr(0, colon).c_str(), &a.sin_addr) != 1)
    die("bad IPv4 address:port '" + text + "'");
  a.sin_port = htons(static_cast<uint16_t>(*port));
  return a;
}

std::string to_string(const sockaddr_in& a) {
  char ip[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}

// Options with a value are in values, bare ones in flags. Defaults are text and pass through the
// same parsers as user input, so "5s" becomes 5000000000.
struct Args {
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
  std::string get(const std::string& k, const std::string& def = "") const {
    auto it = values.find(k);
    return it == values.end() ? def : it->second;
  }
  int64_t duration(const std::string& k, const std::string& def) const {
    auto v = parse_duration_ns(get(k, def));
    if (!v) die("--" + k + ": a duration like 10ms expected");
    return *v;
  }
  uint64_t count(const std::string& k, const std::string& def, uint64_t max) const {
    auto v = parse_count(get(k, def), max);
    if (!v) die("--" + k + ": a number up to " + std::to_string(max) + " expected");
    return *v;
  }
};

// Starts at 2 because argv[1] is the mode. Each mode passes the names it accepts, so another
// mode's option is refused. A value must be a word of its own, and the last of repeated options
// wins.
Args parse_args(int argc, char** argv, const std::set<std::string>& known, const std::set<std::string>& flags) {
  Args a;
  for (int i = 2; i < argc; ++i) {
    std::string k = argv[i];
    if (k.rfind("--", 0) != 0) die("unexpected argument '" + k + "'");
    k = k.substr(2);
    if (flags.count(k)) {
      a.flags.insert(k);
    } else if (known.count(k)) {
      if (i + 1 >= argc) die("--" + k + " needs a value");
      a.values[k] = argv[++i];
    } else {
      die("unknown option --" + k);
    }
  }
  return a;
}

void put_u32(unsigned char* p, uint32_t v) { v = htonl(v); std::memcpy(p, &v, 4); }
uint32_t get_u32(const unsigned char* p) { uint32_t v; std::memcpy(&v, p, 4); return ntohl(v); }
// Host byte order is enough for the time: the echo side returns these bytes untouched and only the
// sender reads them.
void put_i64(unsigned char* p, int64_t v) { std::memcpy(p, &v, 8); }
int64_t get_i64(const unsigned char* p) { int64_t v; std::memcpy(&v, p, 8); return v; }

int udp_socket(const std::optional<sockaddr_in>& bind_to) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) die_errno("socket");
  // Asks for 4 MiB each way to ride out bursts. The kernel may grant less, and the results are not
  // checked.
  int size = 4 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  if (bind_to && bind(fd, reinterpret_cast<const sockaddr*>(&*bind_to), sizeof *bind_to) < 0)
    die_errno("bind " + to_string(*bind_to));
  return fd;
}

void install_signals() {
  struct sigaction sa{};
  // SA_RESTART is not set, so a signal interrupts poll() and the loop sees g_stop at once.
  // tcp_sink's recv() retries instead, so an open connection is still read to its end.
  sa.sa_handler = on_signal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

// Order-sensitive hash of the sequence numbers as they arrived: equal runs give equal hashes.
struct ArrivalLog {
  // Holds each sequence number once, so its size is the number of distinct datagrams.
  std::set<uint32_t> seen;
  uint64_t received = 0, duplicates = 0, reordered = 0, bytes = 0, hash = 1469598103934665603ULL;
  int64_t highest = -1, first_ns = 0, last_ns = 0;

  void add(uint32_t seq, size_t len, int64_t t) {
    if (received == 0) first_ns = t;
    last_ns = t;
    ++received;
    bytes += len;
    // Each step multiplies the earlier result, so the same numbers in another order give another
    // hash. Overflow simply wraps in unsigned arithmetic.
    hash = (hash ^ seq) * 1099511628211ULL;
    // A repeat counts in received, bytes and hash, but not as reordered.
    if (!seen.insert(seq).second) {
      ++duplicates;
      return;
    }
    // Late means below the highest number so far: arrivals 0, 2, 1, 3 give reordered = 1. highest
    // is signed and starts at -1, hence the cast.
    if (static_cast<int64_t>(seq) < highest) ++reordered;
    highest = std::max<int64_t>(highest, seq);
  }
};

int udp_echo(const Args& a) {
  const sockaddr_in at = parse_endpoint(a.get("bind"));
  const bool echo = !a.flags.count("no-echo");
  const int64_t idle = a.duration("idle", "5s");
  int fd = udp_socket(at);
  install_signals();
  // Printed after the bind and flushed at once, so a script that waits for this line can start
  // sending.
  std::printf("netprobe: listening %s\n", to_string(at).c_str());
  std::fflush(stdout);
  ArrivalLog log;
  unsigned char buf[65536];
  int64_t last = now_ns();
  while (!g_stop && now_ns() - last < idle) {
    pollfd p{fd, POLLIN, 0};
    // Wakes at least every 50 ms, which bounds how late the idle limit is noticed.
    if (poll(&p, 1, 50) <= 0) continue;
    sockaddr_in from{};
    socklen_t fl = sizeof from;
    ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
    // Drops errors, short datagrams and foreign ones. The cast keeps the comparison signed;
    // otherwise -1 would pass as a huge length. Dropped datagrams do not restart the idle time.
    if (n < static_cast<ssize_t>(kHeader) || get_u32(buf) != kMagic) continue;
    last = now_ns();
    log.add(get_u32(buf + 4), static_cast<size_t>(n), last);
    if (echo) {
      std::string seen = to_string(from);
      std::memcpy(buf + kHeader, seen.c_str(), seen.size() + 1);
      sendto(fd, buf, kHeader + seen.size() + 1, 0, reinterpret_cast<sockaddr*>(&from), fl);
    }
  }
  // Time between first and last arrival. It is 0 for fewer than two datagrams, and the rate is
  // then printed as 0.
  const double secs = (log.last_ns - log.first_ns) / 1e9;
  std::printf("received=%llu unique=%zu duplicates=%llu reordered=%llu bytes=%llu rate_bps=%.0f hash=%016llx\n",
              static_cast<unsigned long long>(log.received), log.seen.size(),
              static_cast<unsigned long long>(log.duplicates), static_cast<unsigned long long>(log.reordered),
              static_cast<unsigned long long>(log.bytes), secs > 0 ? log.bytes * 8 / secs : 0.0,
              static_cast<unsigned long long>(log.hash));
  return 0;
}

// Nearest rank in a sorted copy, so the caller's order stays. For 11 values and p = 0.9 the index
// is 0.9 * 10 + 0.5 = 9.5, cut to 9.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

int udp_send(const Args& a) {
  const sockaddr_in to = parse_endpoint(a.get("to"));
  std::optional<sockaddr_in> from;
  if (!a.get("bind").empty()) from = parse_endpoint(a.get("bind"));
  const uint64_t count = a.count("count", "100", 10'000'000);
  const int64_t interval = a.duration("interval", "1ms");
  // Raised to at least 64, so the 16 header bytes written below always fit in out.
  const size_t size = std::max<size_t>(a.count("size", "64", 65000), 64);
  const int64_t wait = a.duration("wait", "1s");
  const bool untilEchoed = a.flags.count("until-echoed") > 0;
  int fd = udp_socket(from);

  std::vector<unsigned char> out(size, 0), in(65536);
  ArrivalLog log;
  std::vector<double> rtts;
  std::string mapped;
  const int64_t start = now_ns();
  uint64_t sent = 0;
  // Fixed in advance, so the run ends even if nothing comes back. The defaults give 100 * 1 ms + 1
  // s = 1.1 s.
  int64_t deadline = start + static_cast<int64_t>(count) * interval + wait;
  while (now_ns() < deadline) {
    // seen counts distinct numbers, so a duplicate cannot end the wait early.
    if (untilEchoed && sent == count && log.seen.size() == count) break;
    const int64_t now = now_ns();
    // Due times are counted from start, not from the previous send, so one late send does not
    // shift the rest. Overdue datagrams go out back to back.
    if (sent < count && now >= start + static_cast<int64_t>(sent) * interval) {
      put_u32(out.data(), kMagic);
      put_u32(out.data() + 4, static_cast<uint32_t>(sent));
      put_i64(out.data() + 8, now);
      // A full local buffer is not fatal: the datagram still counts as sent and so appears as
      // loss.
      if (sendto(fd, out.data(), out.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0 &&
          errno != ENOBUFS && errno != EAGAIN)
        die_errno("sendto " + to_string(to));
      ++sent;
      continue;
    }
    // Sleeps until the next send is due, or until the deadline once all are sent; an arriving echo
    // wakes ppoll() earlier. Its timespec allows waits below a millisecond.
    const int64_t next = sent < count ? start + static_cast<int64_t>(sent) * interval : deadline;
    const int64_t wait_ns = std::max<int64_t>(next - now, 0);
    timespec ts{wait_ns / 1'000'000'000, wait_ns % 1'000'000'000};
    pollfd p{fd, POLLIN, 0};
    if (ppoll(&p, 1, &ts, nullptr) <= 0) continue;
    ssize_t n;
    // Takes everything that is waiting before the next send. MSG_DONTWAIT makes recv() return -1
    // when the queue is empty, which ends the loop.
    while ((n = recv(fd, in.data(), in.size(), MSG_DONTWAIT)) >= static_cast<ssize_t>(kHeader)) {
      if (get_u32(in.data()) != kMagic) continue;
      const int64_t t = now_ns();
      const uint32_t seq = get_u32(in.data() + 4);
      // Must be asked before add(), which records the number. Only the first echo of a datagram
      // gives a round trip.
      const bool fresh = !log.seen.count(seq);
      log.add(seq, static_cast<size_t>(n), t);
      // The send time comes back in the echo itself, so both readings are from this process's
      // clock and no table of send times is needed.
      if (fresh) rtts.push_back((t - get_i64(in.data() + 8)) / 1e6);
      if (mapped.empty() && n > static_cast<ssize_t>(kHeader))
        mapped.assign(reinterpret_cast<const char*>(in.data() + kHeader), strnlen(reinterpret_cast<const char*>(in.data() + kHeader), n - kHeader));
    }
  }
  double sum = 0, sq = 0;
  for (double r : rtts) sum += r, sq += r * r;
  const double avg = rtts.empty() ? NAN : sum / rtts.size();
  // Root of the mean square minus the squared mean. Rounding can push that difference just below
  // 0, where sqrt would give NaN, hence the max.
  const double dev = rtts.empty() ? NAN : std::sqrt(std::max(0.0, sq / rtts.size() - avg * avg));
  // Without any echo the round-trip figures print as nan and mapped as "-". With 100 sent and 98
  // echoed, loss is 1 - 0.98 = 0.0200.
  std::printf("sent=%llu echoed=%zu loss=%.4f rtt_min_ms=%.3f rtt_avg_ms=%.3f rtt_p10_ms=%.3f rtt_p50_ms=%.3f "
              "rtt_p90_ms=%.3f rtt_p99_ms=%.3f rtt_max_ms=%.3f rtt_dev_ms=%.3f reordered=%llu duplicates=%llu mapped=%s\n",
              static_cast<unsigned long long>(sent), log.seen.size(),
              sent ? 1.0 - static_cast<double>(log.seen.size()) / sent : 0.0,
              rtts.empty() ? NAN : *std::min_element(rtts.begin(), rtts.end()), avg, percentile(rtts, 0.1),
              percentile(rtts, 0.5), percentile(rtts, 0.9), percentile(rtts, 0.99), rtts.empty() ? NAN : *std::max_element(rtts.begin(), rtts.end()), dev,
              static_cast<unsigned long long>(log.reordered), static_cast<unsigned long long>(log.duplicates),
              mapped.empty() ? "-" : mapped.c_str());
  return 0;
}

// send() may take only part of the data, so this goes on from where it stopped. MSG_NOSIGNAL turns
// a closed peer into an error return; otherwise SIGPIPE would end the process.
bool write_all(int fd, const void* p, size_t n) {
  auto* c = static_cast<const char*>(p);
  while (n > 0) {
    ssize_t w = send(fd, c, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    c += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

int tcp_sink(const Args& a) {
  const sockaddr_in at = parse_endpoint(a.get("bind"));
  const int64_t idle = a.duration("idle", "60s");
  int ls = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  // Lets a new sink bind while connections of an earlier one are still in TIME_WAIT.
  setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (bind(ls, reinterpret_cast<const sockaddr*>(&at), sizeof at) < 0) die_errno("bind " + to_string(at));
  if (listen(ls, 8) < 0) die_errno("listen");
  install_signals();
  std::printf("netprobe: listening %s\n", to_string(at).c_str());
  std::fflush(stdout);
  std::vector<char> buf(1 << 20);
  int64_t last = now_ns();
  while (!g_stop && now_ns() - last < idle) {
    pollfd p{ls, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    int c = accept(ls, nullptr, nullptr);
    if (c < 0) continue;
    uint64_t total = 0;
    ssize_t n;
    // Ends when the sender shuts down its writing side, or on an error; the count so far is
    // answered either way.
    while ((n = recv(c, buf.data(), buf.size(), 0)) > 0 || (n < 0 && errno == EINTR))
      if (n > 0) total += static_cast<uint64_t>(n);
    // Sent as eight big-endian bytes, the form tcp_send reads back.
    uint64_t be = htobe64(total);
    write_all(c, &be, sizeof be);
    close(c);
    std::printf("connection bytes=%llu\n", static_cast<unsigned long long>(total));
    std::fflush(stdout);
    // The idle time runs from the end of a connection, so a long transfer does not use it up.
    last = now_ns();
  }
  return 0;
}

int tcp_send(const Args& a) {
  const sockaddr_in to = parse_endpoint(a.get("to"));
  const int64_t duration = a.duration("seconds", "2s");
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (!a.get("bind").empty()) {
    sockaddr_in from = parse_endpoint(a.get("bind"));
    if (bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) < 0) die_errno("bind");
  }
  const int64_t t0 = now_ns();
  if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0) die_errno("connect " + to_string(to));
  const int64_t t1 = now_ns();
  std::vector<char> buf(256 << 10, 'x');
  uint64_t sent = 0;
  // The clock is read only between blocks of 256 KiB, so on a slow path sending can run past the
  // requested time.
  while (now_ns() - t1 < duration) {
    if (!write_all(fd, buf.data(), buf.size())) die_errno("send");
    sent += buf.size();
  }
  // Tells the sink that the data is complete but leaves this side able to read. Without it the
  // sink would keep reading, and both ends would wait for each other.
  shutdown(fd, SHUT_WR);
  uint64_t be = 0;
  size_t got = 0;
  while (got < sizeof be) {
    // The eight bytes may arrive in pieces, so they are gathered until the count is whole.
    ssize_t n = recv(fd, reinterpret_cast<char*>(&be) + got, sizeof be - got, 0);
    if (n <= 0) die("the sink did not confirm what it received");
    got += static_cast<size_t>(n);
  }
  // Taken after the sink's answer, so data still queued on the way is not credited too early.
  // 25000000 bytes in 2 s give 25000000 * 8 / 2 = 100000000 bit/s.
  const int64_t t2 = now_ns();
  const uint64_t received = be64toh(be);
  const double secs = (t2 - t1) / 1e9;
  std::printf("connect_ms=%.3f sent=%llu received=%llu seconds=%.3f goodput_bps=%.0f\n", (t1 - t0) / 1e6,
              static_cast<unsigned long long>(sent), static_cast<unsigned long long>(received), secs,
              received * 8 / secs);
  close(fd);
  return received == sent ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage =
      "usage: netprobe udp-echo --bind A:P [--no-echo] [--idle T]\n"
      "       netprobe udp-send --to A:P [--bind A:P] [--count N] [--interval T] [--size B] [--wait T] [--until-echoed]\n"
      "       netprobe tcp-sink --bind A:P [--idle T]\n"
      "       netprobe tcp-send --to A:P [--seconds T] [--bind A:P]\n";
  if (argc < 2) {
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  const std::string mode = argv[1];
  // The first set names the options that take a value, the second the bare flags.
  if (mode == "udp-echo") return udp_echo(parse_args(argc, argv, {"bind", "idle"}, {"no-echo"}));
  if (mode == "udp-send")
    return udp_send(parse_args(argc, argv, {"to", "bind", "count", "interval", "size", "wait"}, {"until-echoed"}));
  if (mode == "tcp-sink") return tcp_sink(parse_args(argc, argv, {"bind", "idle"}, {}));
  if (mode == "tcp-send") return tcp_send(parse_args(argc, argv, {"to", "seconds", "bind"}, {}));
  // Help that was asked for goes to stdout with status 0; an unknown mode gets the same text on
  // stderr with status 2.
  if (mode == "--help" || mode == "-h") {
    std::fputs(usage.c_str(), stdout);
    return 0;
  }
  std::fputs(usage.c_str(), stderr);
  return 2;
}
