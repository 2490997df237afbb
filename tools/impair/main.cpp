// impair: delay, jitter, loss, reordering, duplication and a rate cap for the packets a router
// namespace forwards, per direction, seeded. The kernel hands each forwarded packet to an NFQUEUE
// queue (iptables' NFQUEUE target, one queue per direction); the packet waits in the kernel until
// we give its verdict, so holding the verdict delays it and the packet goes on unchanged, with its
// real addresses. A duplicate is a copy sent through a raw socket right after the original.
#include <arpa/inet.h>
#include <linux/netfilter.h>
#include <libnetfilter_queue/libnetfilter_queue.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "clock.h"
#include "model.h"
#include "options.h"

namespace nimbra::impair {
namespace {

volatile sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

int64_t now_ns() { return nimbra::tools::monotonic_ns(); }

struct Held {
  int64_t release_ns;
  int64_t arrival_ns;
  uint64_t order;        // equal release times leave in arrival order
  int dir;
  uint32_t id;
  std::vector<unsigned char> copy;  // the duplicate's bytes (only when duplicated)
  bool operator>(const Held& o) const {
    return release_ns != o.release_ns ? release_ns > o.release_ns : order > o.order;
  }
};

// The IP packet's own length: the kernel may hand us only the first bytes of it.
size_t ip_length(const unsigned char* p, int copied) {
  size_t len = 0;
  if (copied >= 4 && (p[0] >> 4) == 4) len = (size_t{p[2]} << 8) | p[3];
  if (copied >= 6 && (p[0] >> 4) == 6) len = 40 + ((size_t{p[4]} << 8) | p[5]);
  return std::max(len, copied > 0 ? static_cast<size_t>(copied) : size_t{0});
}

class Impairer {
 public:
  explicit Impairer(const Options& o) {
    dirs_.emplace_back(o.a2b, o.seed, 0);
    dirs_.emplace_back(o.b2a, o.seed, 1);
    queue_num_[0] = o.queue_a2b;
    queue_num_[1] = o.queue_b2a;
  }

  ~Impairer() {
    for (auto* q : qh_)
      if (q) nfq_destroy_queue(q);
    if (h_) nfq_close(h_);
    if (raw4_ >= 0) close(raw4_);
    if (raw6_ >= 0) close(raw6_);
  }

  bool open() {
    h_ = nfq_open();
    if (!h_) return fail("cannot open netfilter queue handle (root and nfnetlink_queue needed)");
    // A lost netlink message would strand its packet in the kernel: make room for bursts.
    int size = 16 << 20;
    setsockopt(nfq_fd(h_), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
    for (int d = 0; d < 2; ++d) {
      if (!queue_num_[d]) continue;
      qh_[d] = nfq_create_queue(h_, static_cast<uint16_t>(*queue_num_[d]), &Impairer::on_packet_cb, this);
      if (!qh_[d]) return fail("cannot bind queue " + std::to_string(*queue_num_[d]) + " (in use?)");
      // Only a duplicate needs the whole packet; the rate cap reads the length from its header.
      const Conditions& c = dirs_[d].conditions();
      const bool whole = c.duplicate > 0;
      if (nfq_set_mode(qh_[d], NFQNL_COPY_PACKET, whole ? 0xffff : 64) < 0)
        return fail("cannot set the copy mode");
      // Segmentation offload packets may stay whole (far fewer verdicts) when nothing is decided
      // per wire packet; loss, reordering and duplicates must hit single segments.
      if (c.loss == 0 && c.reorder == 0 && c.duplicate == 0)
        nfq_set_queue_flags(qh_[d], NFQA_CFG_F_GSO, NFQA_CFG_F_GSO);
      if (nfq_set_queue_maxlen(qh_[d], 65536) < 0) return fail("cannot set the queue length");
    }
    raw4_ = socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
    raw6_ = socket(AF_INET6, SOCK_RAW, IPPROTO_RAW);
    if (raw4_ < 0 && (dirs_[0].conditions().duplicate > 0 || dirs_[1].conditions().duplicate > 0))
      return fail("cannot open a raw socket for duplicates");
    return true;
  }

  int run() {
    sigset_t block{}, empty{};
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGINT);
    sigprocmask(SIG_BLOCK, &block, nullptr);
    sigemptyset(&empty);
    struct sigaction sa{};
    sa.sa_handler = on_signal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    std::printf("impair: ready\n");
    std::fflush(stdout);
    std::array<char, 0x10000 + 4096> buf{};
    const int fd = nfq_fd(h_);
    while (!g_stop) {
      timespec timeout{};
      timespec* tp = nullptr;
      if (!held_.empty()) {
        const int64_t wait = std::max<int64_t>(held_.top().release_ns - now_ns(), 0);
        timeout.tv_sec = wait / 1'000'000'000;
        timeout.tv_nsec = wait % 1'000'000'000;
        tp = &timeout;
      }
      pollfd pfd{fd, POLLIN, 0};
      const int n = ppoll(&pfd, 1, tp, &empty);
      if (n < 0 && errno != EINTR) {
        std::perror("impair: poll");
        return 1;
      }
      if (n > 0) {
        for (;;) {
          const ssize_t len = recv(fd, buf.data(), buf.size(), MSG_DONTWAIT);
          if (len < 0) {
            if (errno == ENOBUFS) {
              ++lost_messages_;
              continue;
            }
            break;
          }
          nfq_handle_packet(h_, buf.data(), static_cast<int>(len));
        }
      }
      release_due();
    }
    print_stats();
    return 0;
  }

 private:
  static int on_packet_cb(nfq_q_handle* qh, nfgenmsg*, nfq_data* nfa, void* self) {
    static_cast<Impairer*>(self)->on_packet(qh, nfa);
    return 0;
  }

  void on_packet(nfq_q_handle* qh, nfq_data* nfa) {
    const nfqnl_msg_packet_hdr* ph = nfq_get_msg_packet_hdr(nfa);
    if (!ph) return;
    const uint32_t id = ntohl(ph->packet_id);
    const int d = qh == qh_[0] ? 0 : 1;
    unsigned char* data = nullptr;
    const int copied = nfq_get_payload(nfa, &data);
    const int64_t arrival = now_ns();
    const Fate fate = dirs_[d].admit(arrival, ip_length(data, copied));
    if (fate.drop != Fate::Drop::none) {
      nfq_set_verdict(qh, id, NF_DROP, 0, nullptr);
      return;
    }
    Held h{fate.release_ns, arrival, next_order_++, d, id, {}};
    if (fate.duplicate && copied > 0) h.copy.assign(data, data + copied);
    held_.push(std::move(h));
  }

  void release_due() {
    const int64_t now = now_ns();
    while (!held_.empty() && held_.top().release_ns <= now) {
      const Held& h = held_.top();
      nfq_set_verdict(qh_[h.dir], h.id, NF_ACCEPT, 0, nullptr);
      if (!h.copy.empty()) send_copy(h.copy);
      // The record of every packet let through: how long the conditions held it, and how late
      // this process let it go (its own scheduling on a busy machine).
      if (record_[h.dir].hold_us.size() < kRecordMax) {
        record_[h.dir].hold_us.push_back((h.release_ns - h.arrival_ns) / 1000);
        record_[h.dir].late_us.push_back((now_ns() - h.release_ns) / 1000);
      }
      held_.pop();
    }
  }

  void send_copy(const std::vector<unsigned char>& p) {
    const int version = p[0] >> 4;
    if (version == 4 && p.size() >= 20) {
      sockaddr_in to{};
      to.sin_family = AF_INET;
      std::memcpy(&to.sin_addr, p.data() + 16, 4);
      sendto(raw4_, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    } else if (version == 6 && p.size() >= 40 && raw6_ >= 0) {
      sockaddr_in6 to{};
      to.sin6_family = AF_INET6;
      std::memcpy(&to.sin6_addr, p.data() + 24, 16);
      sendto(raw6_, p.data(), p.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
  }

  void print_stats() {
    static const char* const names[] = {"a2b", "b2a"};
    for (int d = 0; d < 2; ++d) {
      if (!queue_num_[d]) continue;
      const DirectionStats& s = dirs_[d].stats();
      std::printf("impair: %s packets=%llu bytes=%llu lost=%llu overflow=%llu duplicated=%llu reordered=%llu\n",
                  names[d], static_cast<unsigned long long>(s.packets),
                  static_cast<unsigned long long>(s.bytes), static_cast<unsigned long long>(s.lost),
                  static_cast<unsigned long long>(s.overflow),
                  static_cast<unsigned long long>(s.duplicated),
                  static_cast<unsigned long long>(s.reordered));
      Record& r = record_[d];
      if (!r.hold_us.empty())
        std::printf("impair: %s held hold_min_us=%lld hold_p10_us=%lld hold_p50_us=%lld hold_max_us=%lld "
                    "late_p50_us=%lld late_p99_us=%lld late_max_us=%lld\n",
                    names[d], q(r.hold_us, 0), q(r.hold_us, 0.1), q(r.hold_us, 0.5), q(r.hold_us, 1),
                    q(r.late_us, 0.5), q(r.late_us, 0.99), q(r.late_us, 1));
    }
    if (lost_messages_) std::printf("impair: netlink overruns=%llu\n", static_cast<unsigned long long>(lost_messages_));
    std::fflush(stdout);
  }

  bool fail(const std::string& what) {
    std::fprintf(stderr, "impair: %s: %s\n", what.c_str(), std::strerror(errno));
    return false;
  }

  struct Record {
    std::vector<int64_t> hold_us;  // release time the conditions gave, less the arrival
    std::vector<int64_t> late_us;  // actual release, less the release time given
  };
  static constexpr size_t kRecordMax = 1'000'000;
  // The value at fraction f of the sorted values (0 the smallest, 1 the largest).
  static long long q(std::vector<int64_t>& v, double f) {
    std::sort(v.begin(), v.end());
    return static_cast<long long>(v[static_cast<size_t>(f * static_cast<double>(v.size() - 1))]);
  }

  std::vector<Direction> dirs_;
  Record record_[2];
  std::optional<unsigned> queue_num_[2];
  nfq_handle* h_ = nullptr;
  nfq_q_handle* qh_[2] = {nullptr, nullptr};
  int raw4_ = -1, raw6_ = -1;
  std::priority_queue<Held, std::vector<Held>, std::greater<>> held_;
  uint64_t next_order_ = 0;
  uint64_t lost_messages_ = 0;
};

void print_conditions(const char* name, const Conditions& c) {
  std::printf("impair: %s delay=%.3fms jitter=%.3fms loss=%g%% reorder=%g%% gap=%.3fms dup=%g%% rate=%llubit/s limit=%zu\n",
              name, c.delay_ns / 1e6, c.jitter_ns / 1e6, c.loss * 100, c.reorder * 100,
              c.reorder_gap_ns / 1e6, c.duplicate * 100, static_cast<unsigned long long>(c.rate_bps),
              c.limit);
}

}  // namespace
}  // namespace nimbra::impair

int main(int argc, char** argv) {
  using namespace nimbra::impair;
  std::string error;
  auto options = parse_options(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "impair: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (options->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options->queue_a2b) print_conditions("a2b", options->a2b);
  if (options->queue_b2a) print_conditions("b2a", options->b2a);
  Impairer impairer(*options);
  if (!impairer.open()) return 1;
  return impairer.run();
}
