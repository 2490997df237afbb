#pragma once

#include <QDateTime>
#include <QString>

// Crash capture: every uncaught error writes one text report into the folder "crash" under the
// working directory, named after the local time ("crash-2025-4-8-9-5-3.txt"). A second report in
// the same second is appended to the same file, so no report is lost.
namespace CrashCapture {

// Installs the process-wide hooks: std::terminate and Qt's fatal messages write a report before
// the process ends, and so do the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT), whose
// minimal report (signal, time, raw frames) the signal handler writes before the signal ends the
// process as before. Exceptions that escape an event handler are caught by NimbraApplication.
void install();

// The signal handlers of install() (platform file); call from the main thread, whose stack
// overflow they report from a stack of their own.
void installSignalHandlers();
// The process is ending with a report already written: the abort that follows writes no second.
void markFatalReported();

// Writes "error: <error>\nstack:<stack>". False when the folder or file cannot be written (that
// failure produces no second report).
bool catchError(const QString& error, const QString& stack, const QDateTime& localTime = QDateTime::currentDateTime());

// Reports the exception in flight (call from a catch block) with the current stack.
void catchCurrentException();

// "crash-" + year-month-day-hour-minute-second + ".txt", numbers without leading zeros.
QString reportFileName(const QDateTime& localTime);

// The calling thread's stack, one frame a line (platform file).
QString currentStack();

}  // namespace CrashCapture
