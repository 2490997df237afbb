// The stack of the calling thread, from glibc's backtrace.
#include <cxxabi.h>
#include <execinfo.h>

#include <QStringList>
#include <cstdlib>

#include "app/crash_capture.h"

namespace CrashCapture {

QString currentStack() {
  // Deeper stacks are cut to the innermost 64 frames.
  void* frames[64];
  const int count = backtrace(frames, 64);
  char** symbols = backtrace_symbols(frames, count);
  if (!symbols) return {};
  QStringList lines;
  // Frame 0 is this function.
  for (int i = 1; i < count; ++i) {
    QString line = QString::fromLocal8Bit(symbols[i]);
    // "binary(mangled+0x1f) [0x...]": show the function name demangled.
    const qsizetype open = line.indexOf(QLatin1Char('('));
    const qsizetype plus = line.indexOf(QLatin1Char('+'), open);
    // "binary(+0x1f)" has no name between the bracket and the plus, so it stays as it is.
    if (open >= 0 && plus > open + 1) {
      const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
      int status = 0;
      char* demangled = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
      // Names the demangler rejects, as it does most C names, are kept unchanged.
      if (status == 0 && demangled) line.replace(open + 1, plus - open - 1, QString::fromUtf8(demangled));
      std::free(demangled);
    }
    // Shifted by one, so the caller is #0.
    lines << QStringLiteral("#%1 %2").arg(i - 1).arg(line);
  }
  // The strings share one allocation with the array, so a single free releases them all.
  std::free(symbols);
  return QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

}  // namespace CrashCapture
