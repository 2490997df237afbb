// Fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT): a minimal report written from the
// handler with async-signal-safe calls only, into the same folder and under the same name as
// every other report; then the signal ends the process as it would have without the handler.
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "app/crash_capture.h"
#include "config/config.h"

namespace CrashCapture {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Everything the handler needs, prepared before any signal can come.
char gDir[PATH_MAX];
long gUtcOffset = 0;  // of local time, taken at install: the handler cannot read the time zone
std::atomic<bool> gReported{false};
// A stack of its own for the handler: a stack overflow is one of the crashes it reports.
alignas(16) char gAltStack[64 * 1024];

// A small text buffer filled without the allocator or stdio.
struct Text {
  char data[PATH_MAX + 256];
  size_t size = 0;
  void add(const char* s) {
    while (*s && size + 1 < sizeof data) data[size++] = *s++;
    data[size] = '\0';
  }
  void addNumber(unsigned long long v, unsigned base = 10) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[v % base];
      v /= base;
    } while (v);
    char out[25];
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    out[n] = '\0';
    add(out);
  }
};

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

// Civil date of a day count since 1970-01-01 (proleptic Gregorian), pure arithmetic.
void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void writeReport(int sig) {
  const long long local = static_cast<long long>(time(nullptr)) + gUtcOffset;
  long long days = local / 86400, secs = local % 86400;
  if (secs < 0) secs += 86400, --days;
  long long year;
  unsigned month, day;
  civilFromDays(days, year, month, day);

  Text path;
  path.add(gDir);
  if (mkdir(path.data, 0777) != 0 && errno != EEXIST) return;
  path.add("/crash-");
  path.addNumber(static_cast<unsigned long long>(year));
  for (unsigned long long part : {static_cast<unsigned long long>(month), static_cast<unsigned long long>(day),
                                  static_cast<unsigned long long>(secs / 3600),
                                  static_cast<unsigned long long>(secs / 60 % 60),
                                  static_cast<unsigned long long>(secs % 60)}) {
    path.add("-");
    path.addNumber(part);
  }
  path.add(".txt");
  const int fd = open(path.data, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;

  Text head;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0) head.add("\n\n");  // a report of the same second
  head.add("error: fatal signal ");
  head.add(signalName(sig));
  head.add(" (");
  head.addNumber(static_cast<unsigned>(sig));
  head.add(")\nstack:\n");
  writeAll(fd, head.data, head.size);
  void* frames[64];
  const int count = backtrace(frames, 64);
  // Raw frames, "#i module(symbol+offset) [address]", one a line, as the other reports number them.
  for (int i = 0; i < count; ++i) {
    Text number;
    number.add("#");
    number.addNumber(static_cast<unsigned>(i));
    number.add(" ");
    writeAll(fd, number.data, number.size);
    backtrace_symbols_fd(&frames[i], 1, fd);  // writes no heap, ends its line itself
  }
  close(fd);
}

void onFatalSignal(int sig, siginfo_t*, void*) {
  const int savedErrno = errno;
  // A report already written for this end (std::terminate, a Qt fatal message) is not repeated.
  if (!gReported.exchange(true)) writeReport(sig);
  errno = savedErrno;
  // The handler was reset on entry (SA_RESETHAND): the same signal now ends the process as it
  // would have. A fault re-executes its instruction on return; a sent or raised signal is raised.
  raise(sig);
}

}  // namespace

void markFatalReported() { gReported.store(true); }

void installSignalHandlers() {
  const QByteArray dir = QFile::encodeName(Config::logCacheDir());
  if (static_cast<size_t>(dir.size()) >= sizeof gDir) return;
  std::memcpy(gDir, dir.constData(), static_cast<size_t>(dir.size()) + 1);
  const time_t now = time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local)) gUtcOffset = local.tm_gmtoff;
  // backtrace loads its unwinder at the first call: done here, not in the handler.
  void* warm[1];
  backtrace(warm, 1);

  stack_t alt{};
  alt.ss_sp = gAltStack;
  alt.ss_size = sizeof gAltStack;
  sigaltstack(&alt, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = onFatalSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) sigaction(sig, &sa, nullptr);
}

}  // namespace CrashCapture
