/*
 * Turns uncaught exceptions and Qt fatal messages into text reports on disk. install() hooks both
 * and keeps the handlers it replaces, so control still passes on to them once a report is written.
 * Both hooks, and catchCurrentException() for code inside a catch block, end in catchError(),
 * which appends to a file named after the second. The two hooks then call markFatalReported(), so
 * the abort that follows adds no second report.
 */
#include "app/crash_capture.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

#include "config/config.h"

namespace CrashCapture {
namespace {

QtMessageHandler previousHandler = nullptr;
std::terminate_handler previousTerminate = nullptr;

QString exceptionTypeName() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (!type) return QStringLiteral("unknown");
  int status = 0;
  char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
  QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type->name());
  // The demangled name comes from malloc; free also accepts the null returned on failure.
  std::free(demangled);
  return name;
}

// The text form of the exception in flight.
QString currentExceptionText() {
  const std::exception_ptr current = std::current_exception();
  // std::terminate can be called with no exception active; the empty text lets each caller choose
  // its own wording.
  if (!current) return {};
  const QString type = exceptionTypeName();
  try {
    // Rethrowing lets the catch clauses sort the exception: std::runtime_error("x") gives
    // "std::runtime_error: x", a thrown int just "int".
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    return type + QStringLiteral(": ") + QString::fromUtf8(e.what());
  } catch (...) {
    return type;
  }
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    // Written before Qt aborts the process.
    catchError(QStringLiteral("Qt fatal: ") + message, currentStack());
    markFatalReported();
  }
  if (previousHandler) previousHandler(type, context, message);
}

[[noreturn]] void terminateHandler() {
  const QString exception = currentExceptionText();
  catchError(exception.isEmpty() ? QStringLiteral("std::terminate")
                                 : QStringLiteral("std::terminate: uncaught ") + exception,
             currentStack());
  markFatalReported();
  if (previousTerminate) previousTerminate();
  // A terminate handler must not return, so this ends the process if the previous one is null or
  // comes back.
  std::abort();
}

}  // namespace

QString reportFileName(const QDateTime& t) {
  const QDate d = t.date();
  const QTime c = t.time();
  return QStringLiteral("crash-%1-%2-%3-%4-%5-%6.txt")
      .arg(d.year())
      .arg(d.month())
      .arg(d.day())
      .arg(c.hour())
      .arg(c.minute())
      .arg(c.second());
}

bool catchError(const QString& error, const QString& stack, const QDateTime& localTime) {
  const QString dir = Config::logCacheDir();
  if (!QDir().mkpath(dir)) {
    std::fprintf(stderr, "crash report: cannot create %s\n", qPrintable(dir));
    return false;
  }
  const QByteArray path = QFile::encodeName(dir + QLatin1Char('/') + reportFileName(localTime));
  // Append: two reports in one second share a name, and the second must not replace the first.
  std::FILE* f = std::fopen(path.constData(), "ab");
  if (!f) {
    std::fprintf(stderr, "crash report: cannot write %s\n", path.constData());
    return false;
  }
  QByteArray text;
  if (std::ftell(f) > 0) text = "\n\n";
  text += (QStringLiteral("error: ") + error + QStringLiteral("\nstack:") + stack).toUtf8();
  // One write of the whole report: reports from two threads cannot interleave.
  const bool ok = std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), f) ==
                  static_cast<size_t>(text.size());
  // fclose comes first so the file is closed even after a short write; its own failure counts too,
  // since buffered bytes may reach the disk only here.
  return (std::fclose(f) == 0) && ok;
}

void catchCurrentException() {
  const QString text = currentExceptionText();
  catchError(text.isEmpty() ? QStringLiteral("unknown error") : text, currentStack());
}

void install() {
  // Call once: a second call would save messageHandler as its own predecessor, and the next
  // message would recurse without end.
  previousHandler = qInstallMessageHandler(messageHandler);
  previousTerminate = std::set_terminate(terminateHandler);
  installSignalHandlers();
}

}  // namespace CrashCapture
