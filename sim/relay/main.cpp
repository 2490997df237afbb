// nimbra_relay: the test relay as a process. Prints "relay ready PORT" once it serves, and its
// counters when SIGINT or SIGTERM ends it.
#include "relay.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void usage() {
    std::fprintf(stderr, "usage: nimbra_relay --bind IPV4 [--port PORT] [--idle-ms MS] [--max N] [--verbose]\n");
}

// Accepts the text only if all of it is a decimal number within lo..hi. "80x" and "" are refused,
// and an overflowing number is clamped by strtol, so it fails the range check. Bad input ends the
// process with status 2.
long number(const char* text, long lo, long hi) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < lo || v > hi) {
        std::fprintf(stderr, "nimbra_relay: bad number %s (%ld..%ld)\n", text, lo, hi);
        std::exit(2);
    }
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    rlysim::Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--verbose") {
            opt.verbose = true;
            continue;
        }
        if (i + 1 >= argc) {
            usage();
            return 2;
        }
        const char* v = argv[++i];
        if (a == "--bind") opt.bindAddr = v;
        else if (a == "--port") opt.port = uint16_t(number(v, 0, 65535));
        else if (a == "--idle-ms") opt.idle = std::chrono::milliseconds(number(v, 1, 3600000));
        else if (a == "--max") opt.maxAllocations = size_t(number(v, 1, 10000));
        else {
            usage();
            return 2;
        }
    }
    // The address has no default; the other options may be left out.
    if (opt.bindAddr.empty()) {
        usage();
        return 2;
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Must come before relay.start(): the relay's thread inherits the mask, so a signal stays
    // pending for sigwait instead of killing the process.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    rlysim::Relay relay(opt);
    if (auto err = relay.start(); !err.empty()) {
        std::fprintf(stderr, "nimbra_relay: %s\n", err.c_str());
        return 1;
    }
    std::printf("relay ready %u\n", relay.controlPort());
    // Into a pipe stdout is fully buffered, and a parent waiting for this line would not see it.
    std::fflush(stdout);
    int sig = 0;
    sigwait(&set, &sig);
    // Joins the thread first, so the counters printed below are final.
    relay.stop();
    const auto st = relay.stats();
    std::printf("allocated %u\npaired %u\nreleased %u\nexpired %u\nforwarded %u\ndropped %u\n", st.allocated,
                st.paired, st.released, st.expired, st.forwarded, st.dropped);
    return 0;
}
