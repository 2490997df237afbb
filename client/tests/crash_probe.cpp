// A small program that fails in the way its argument names, with crash capture installed, so a
// test can look at the report it leaves in its working directory.
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "app/crash_capture.h"
#include "app/nimbra_application.h"

namespace {
volatile bool gStop = false;

// Recurses until the stack is gone.
int deeper(int n) {
  volatile char pad[512];
  pad[0] = static_cast<char>(n);
  if (gStop) return 0;
  return deeper(n + 1) + pad[0];
}
}  // namespace

int main(int argc, char** argv) {
  NimbraApplication app(argc, argv);
  CrashCapture::install();
  const char* mode = argc > 1 ? argv[1] : "";
  if (std::strcmp(mode, "terminate") == 0) {
    // An exception leaving a thread function ends in std::terminate.
    std::thread([] { throw std::logic_error("thread failed"); }).join();
  } else if (std::strcmp(mode, "fatal") == 0) {
    qFatal("renderer lost");
  } else if (std::strcmp(mode, "wait") == 0) {
    // Runs until a signal ends it; says so once the capture is installed.
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
  } else if (std::strcmp(mode, "overflow") == 0) {
    return deeper(0);
  } else if (std::strcmp(mode, "slot") == 0) {
    // Two failing slots, then a clean exit: the process goes on after each report.
    QTimer::singleShot(0, [] { throw std::runtime_error("first"); });
    QTimer::singleShot(0, [] { throw 42; });
    QTimer::singleShot(20, [] { QCoreApplication::exit(7); });
    return QCoreApplication::exec();
  }
  return 0;
}
