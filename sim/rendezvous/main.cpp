// nimbra_rendezvous: the rendezvous server simulator as a program. Runs until SIGINT or SIGTERM,
// then prints how many datagrams of each type it received and sent.
#include "server.h"
#include "wire.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: nimbra_rendezvous --bind IPV4 [--bind IPV4 ...] [--port N] [--known ID ...]\n"
                 "         [--relay IPV4:PORT ...] [--drop RATE] [--delay MS] [--other-port]\n"
                 "         [--other-public-ip IPV4]\n"
                 "         [--malformed length|short|magic] [--login-result N] [--unknown-result N]\n"
                 "         [--offline-result N] [--login-ttl SECONDS] [--verbose]\n");
}

// Parses a whole decimal argument within lo..hi, both included, or ends the program with status 2,
// so callers can narrow the result without checking it again.
long number(const char* text, long lo, long hi) {
    char* end = nullptr;
    // strtol reports overflow through errno and leaves it alone on success, so a stale value would
    // reject a good number.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // end == text catches text without digits, and *end catches trailing characters, as in "12x".
    if (errno || end == text || *end || v < lo || v > hi) {
        std::fprintf(stderr, "nimbra_rendezvous: bad number %s (%ld..%ld)\n", text, lo, hi);
        std::exit(2);
    }
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    rvsim::Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the option's value and advances i past it, so the main loop does not read the
        // value as another option. A missing value ends the program with status 2.
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        try {
            // The port stops at 65534 because --other-port also binds port + 1, which must still
            // fit in 16 bits.
            if (a == "--bind") opt.bindAddrs.push_back(next());
            else if (a == "--port") opt.port = uint16_t(number(next(), 1, 65534));
            else if (a == "--known") opt.knownIds.push_back(next());
            else if (a == "--relay") {
                std::string r = next();
                auto colon = r.rfind(':');
                if (colon == std::string::npos) throw std::invalid_argument("relay needs IPV4:PORT: " + r);
                opt.relays.push_back(rvsim::makeAddr(r.substr(0, colon),
                                                     uint16_t(number(r.c_str() + colon + 1, 1, 65535))));
            } else if (a == "--drop") {
                char* end = nullptr;
                const char* t = next();
                opt.dropRate = std::strtod(t, &end);
                if (end == t || *end || opt.dropRate < 0 || opt.dropRate > 1)
                    throw std::invalid_argument(std::string("drop rate must be 0..1: ") + t);
            } else if (a == "--delay") opt.delayMs = int(number(next(), 0, 60000));
            else if (a == "--other-port") opt.answerFromOtherPort = true;
            else if (a == "--other-public-ip") {
                opt.otherPublicIp = next();
                rvsim::makeAddr(opt.otherPublicIp, 0);  // throws on a bad address
            }
            else if (a == "--malformed") {
                std::string m = next();
                if (m == "length") opt.malformed = rvsim::Malformed::Length;
                else if (m == "short") opt.malformed = rvsim::Malformed::Short;
                else if (m == "magic") opt.malformed = rvsim::Malformed::Magic;
                else throw std::invalid_argument("unknown malformed kind: " + m);
            } else if (a == "--login-result") opt.loginResult = int8_t(number(next(), -128, 127));
            else if (a == "--unknown-result") opt.unknownResult = int8_t(number(next(), -128, 127));
            else if (a == "--offline-result") opt.offlineResult = int8_t(number(next(), -128, 127));
            else if (a == "--login-ttl") opt.loginTtl = std::chrono::seconds(number(next(), 1, 86400));
            else if (a == "--verbose") opt.verbose = true;
            else {
                usage();
                return 2;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "nimbra_rendezvous: %s\n", e.what());
            return 2;
        }
    }
    if (opt.bindAddrs.empty()) {
        usage();
        return 2;
    }

    // Blocked signals stay pending until sigwait collects them, so a SIGINT that arrives during
    // startup still leads to an orderly stop instead of killing the process.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // before the server thread starts, so it inherits it

    rvsim::Server server(opt);
    // A failure to bind or start gives status 1, while bad arguments give 2, so a calling script
    // can tell them apart.
    if (auto err = server.start(); !err.empty()) {
        std::fprintf(stderr, "nimbra_rendezvous: %s\n", err.c_str());
        return 1;
    }
    std::printf("rendezvous ready\n");
    // Standard output is fully buffered when it is a pipe, so without the flush a parent process
    // waiting for this line would not see it while sigwait blocks.
    std::fflush(stdout);
    int sig = 0;
    sigwait(&set, &sig);
    // Joins the server thread, which first sends any delayed answers, so the counters read next
    // are final.
    server.stop();
    const auto st = server.stats();
    // The counters are indexed by the one-byte message type; types with a zero count are left out.
    for (int t = 0; t < 256; ++t) {
        if (st.received[t]) std::printf("received 0x%02x %u\n", t, st.received[t]);
        if (st.sent[t]) std::printf("sent 0x%02x %u\n", t, st.sent[t]);
    }
    // Dropped datagrams are discarded before parsing and malformed ones have no usable type, so
    // neither appears in the received lines above.
    std::printf("dropped %u\nmalformed %u\n", st.dropped, st.malformedIn);
    return 0;
}
