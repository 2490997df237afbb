// nimbra_cloudsim: runs the cloud simulator until SIGINT or SIGTERM.
#include "cloud_sim.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: nimbra_cloudsim --fixture FILE [--bind ADDR] [--port N] [--host NAME]\n"
               "                       [--ca-out FILE] [--ready-file FILE] [--brotli-quality Q] [--service-ports N]\n"
               "                       [--fault ENDPOINT=KIND]...\n"
               "  --bind ADDR        address to listen on (default 127.0.0.1)\n"
               "  --port N           port (default 0: any free port); repeat it to serve more origins\n"
               "  --host NAME        host name used in the URLs it hands out (default: the bind address)\n"
               "  --ca-out FILE      write the test CA certificate (PEM) there for clients to trust\n"
               "  --ready-file FILE  write the base URL there once it serves\n"
               "  --brotli-quality Q quality 0-11 of brotli-coded answers (default 4, as front ends use)\n"
               "  --service-ports N  an origin of its own for each region's configuration service and each\n"
               "                     gateway, on ports from N up (regions in fixture order, then gateways)\n"
               "  --fault E=KIND     make endpoint E (path end, e.g. /v1/signin) answer with KIND:\n"
               "                     500, 204, malformed, types, silent, deep (nested 100,000 levels)\n"
               "                     or huge (an 80 MB answer)\n");
}

}  // namespace

// Exits with 0 after a signal or --help, 1 when the simulator cannot start and 2 for a bad command
// line.
int main(int argc, char** argv) {
  cloudsim::Options opt;
  std::string readyFile;
  // A separate flag is needed because 0 is a valid port and so cannot mean "not given yet".
  bool portGiven = false;
  // Collected here because the simulator that takes them is built only once all options are known.
  std::vector<std::pair<std::string, cloudsim::Fault>> faults;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the following argument and moves i past it, so the loop does not read the value as an
    // option. The value is not inspected: "--host --port" sets the host to "--port".
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "nimbra_cloudsim: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--fixture") opt.fixturePath = next();
    else if (a == "--bind") opt.bindAddress = next();
    else if (a == "--port") {
      const std::string v = next();
      char* end = nullptr;
      const long p = std::strtol(v.c_str(), &end, 10);
      // A leftover character, as the x in "80x", leaves *end non-zero. A number too large for long
      // is clamped by strtol and then fails the range check.
      if (*end || p < 0 || p > 65535) { std::fprintf(stderr, "nimbra_cloudsim: bad port %s\n", v.c_str()); return 2; }
      // The first port is the main origin; further ones serve the same cloud (other portals).
      if (portGiven) opt.extraPorts.push_back(static_cast<int>(p));
      else opt.port = static_cast<int>(p);
      portGiven = true;
    } else if (a == "--host") opt.publicHost = next();
    else if (a == "--ca-out") opt.caOutPath = next();
    else if (a == "--ready-file") readyFile = next();
    else if (a == "--service-ports") {
      const std::string v = next();
      char* end = nullptr;
      const long p = std::strtol(v.c_str(), &end, 10);
      // Unlike --port, 0 is refused, as the services take numbers counted up from this base.
      // Stopping at 65000 leaves at least 535 port numbers above it.
      if (*end || p <= 0 || p > 65000) { std::fprintf(stderr, "nimbra_cloudsim: bad port %s\n", v.c_str()); return 2; }
      opt.servicePortBase = static_cast<int>(p);
    } else if (a == "--brotli-quality") {
      const std::string v = next();
      char* end = nullptr;
      const long q = std::strtol(v.c_str(), &end, 10);
      if (*end || q < 0 || q > 11) { std::fprintf(stderr, "nimbra_cloudsim: bad brotli quality %s\n", v.c_str()); return 2; }
      opt.brotliQuality = static_cast<int>(q);
    }
    else if (a == "--fault") {
      std::string endpoint;
      cloudsim::Fault f;
      const std::string spec = next();
      if (!cloudsim::parseFaultSpec(spec, endpoint, f)) {
        std::fprintf(stderr, "nimbra_cloudsim: bad fault %s\n", spec.c_str());
        return 2;
      }
      faults.emplace_back(endpoint, f);
    } else if (a == "-h" || a == "--help") { usage(); return 0; }
    else { std::fprintf(stderr, "nimbra_cloudsim: unknown option %s\n", a.c_str()); usage(); return 2; }
  }
  if (opt.fixturePath.empty()) { usage(); return 2; }

  // sigwait at the end needs both signals blocked, and the mask must be set before the simulator
  // can start threads. A thread without it could take the signal, whose default action ends the
  // process without sim.stop().
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);  // server threads inherit the mask

  // The demo world wakes a sleeping camera's simulator when it sees this line.
  opt.onWakeup = [](const std::string& deviceId) {
    std::printf("wakeup %s\n", deviceId.c_str());
    // Stdout is fully buffered when it goes to a pipe, so without the flush the reader would get
    // the line late.
    std::fflush(stdout);
  };
  cloudsim::CloudSim sim(opt);
  std::string error;
  if (!sim.start(error)) {
    std::fprintf(stderr, "nimbra_cloudsim: %s\n", error.c_str());
    return 1;
  }
  // Set before the ready file appears, so a client that waits for the file finds the faults in
  // place.
  for (auto& [e, f] : faults) sim.setFault(e, f);
  if (!readyFile.empty()) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // rename. A watcher of the final name therefore never reads a half-written URL.
    std::ofstream(readyFile + ".tmp") << sim.origin() << "\n";
    std::rename((readyFile + ".tmp").c_str(), readyFile.c_str());
  }
  std::printf("nimbra_cloudsim: serving %s\n", sim.origin().c_str());
  std::fflush(stdout);
  int sig = 0;
  // Blocks the main thread until either signal arrives; both lead to the same stop.
  sigwait(&set, &sig);
  sim.stop();
  return 0;
}
