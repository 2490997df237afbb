// Crash capture: reports named by the local time, appended within one second, and the
// application going on after an exception in a slot; terminate and Qt fatal messages from a
// separate process.
#include <QProcess>
#include <QtTest>
#include <csignal>
#include <stdexcept>

#include "app/crash_capture.h"
#include "app/nimbra_application.h"
#include "config/config.h"

namespace {
// Numbers stand without a leading zero, so "crash-2025-4-8-9-5-3.txt" matches while
// "crash-2025-04-08-09-05-03.txt" does not: after a "0" the month group has no way to go on. Each
// part is checked by range alone, so a day of 31 passes in any month.
const QRegularExpression kReportName(
    QStringLiteral("^crash-\\d{4}-([1-9]|1[0-2])-([1-9]|[12]\\d|3[01])-([0-9]|1\\d|2[0-3])-([0-9]|[1-5]\\d)-([0-9]|[1-5]\\d)\\.txt$"));

// A folder that does not exist gives an empty list, so callers compare the size before they take
// first(). The list is sorted by name, which lets a test compare it with a fixed list.
QStringList reports(const QString& cwd) {
  return QDir(cwd + QStringLiteral("/crash")).entryList(QDir::Files, QDir::Name);
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so a missing
// report shows up as a failed text comparison.
QString readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// Every report text found in the crash folder of a working directory.
QString allReports(const QString& cwd) {
  QString text;
  for (const QString& name : reports(cwd)) text += readAll(cwd + QStringLiteral("/crash/") + name);
  return text;
}

struct ProbeRun {
  int exitCode;
  QProcess::ExitStatus status;
};

// The probe runs with cwd as its working directory, so its reports land in cwd's own crash folder.
// Its error output is passed on to the test's, and its standard output stays with the QProcess.
ProbeRun runProbe(const QString& cwd, const QString& mode) {
  QProcess p;
  p.setWorkingDirectory(cwd);
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QStringLiteral(CRASH_PROBE_PATH), {mode});
  p.waitForFinished(20000);
  return {p.exitCode(), p.exitStatus()};
}
}  // namespace

// Tests that call the capture in this process share the working directory made in main and empty
// its crash folder before they count files. Tests whose failure ends a process start the probe in
// a temporary directory of their own, so one report there can come from that run alone.
class TestCrash : public QObject {
  Q_OBJECT

 private slots:
  void exceptionInSlotWritesOneReportAndGoesOn() {
    const QString cwd = QDir::currentPath();
    // Reports left by an earlier run of a test would spoil the count of one below.
    QDir(cwd + QStringLiteral("/crash")).removeRecursively();
    bool later = false;
    QTimer::singleShot(0, [] { throw std::runtime_error("boom"); });
    // This later timer can set the flag only if the loop outlives the exception thrown by the
    // first one.
    QTimer::singleShot(30, [&] { later = true; });
    QTRY_VERIFY(later);  // the event loop went on
    const QStringList names = reports(cwd);
    QCOMPARE(names.size(), 1);
    QVERIFY2(kReportName.match(names.first()).hasMatch(), qPrintable(names.first()));
    const QString text = readAll(cwd + QStringLiteral("/crash/") + names.first());
    QVERIFY2(text.startsWith(QStringLiteral("error: std::runtime_error: boom\nstack:\n")), qPrintable(text));
    // Two reports of the same second share one file, so the single file name does not rule out a
    // doubled report; counting the stack headings does.
    QCOMPARE(text.count(QStringLiteral("\nstack:")), 1);
  }

  void fileNameHasNoLeadingZeros() {
    QCOMPARE(CrashCapture::reportFileName(QDateTime(QDate(2025, 4, 8), QTime(9, 5, 3))),
             QStringLiteral("crash-2025-4-8-9-5-3.txt"));
    QCOMPARE(CrashCapture::reportFileName(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))),
             QStringLiteral("crash-2025-12-31-23-59-59.txt"));
    // Midnight on the first of January shows that a zero part is still written as one "0" and not
    // dropped.
    QCOMPARE(CrashCapture::reportFileName(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0))),
             QStringLiteral("crash-2026-1-1-0-0-0.txt"));
  }

  void twoReportsInOneSecondShareTheFile() {
    const QString dir = Config::logCacheDir();
    QDir(dir).removeRecursively();  // a missing folder is made at the first report
    // The time starts at 3.100 s: adding 800 ms gives 3.900 s, still second 3, while adding a
    // whole second gives 4.100 s and so a second file.
    const QDateTime t(QDate(2025, 4, 8), QTime(9, 5, 3, 100));
    QVERIFY(CrashCapture::catchError(QStringLiteral("first"), QStringLiteral("\n#0 a"), t));
    QVERIFY(CrashCapture::catchError(QStringLiteral("second"), QStringLiteral("\n#0 b"), t.addMSecs(800)));
    QVERIFY(CrashCapture::catchError(QStringLiteral("third"), QStringLiteral("\n#0 c"), t.addSecs(1)));
    QCOMPARE(reports(QDir::currentPath()),
             (QStringList{QStringLiteral("crash-2025-4-8-9-5-3.txt"), QStringLiteral("crash-2025-4-8-9-5-4.txt")}));
    // The stack text brings its own leading line break, so "\n#0 a" follows "stack:" directly. An
    // appended report is set off from the one before by a blank line.
    QCOMPARE(readAll(dir + QStringLiteral("/crash-2025-4-8-9-5-3.txt")),
             QStringLiteral("error: first\nstack:\n#0 a\n\nerror: second\nstack:\n#0 b"));
    QCOMPARE(readAll(dir + QStringLiteral("/crash-2025-4-8-9-5-4.txt")), QStringLiteral("error: third\nstack:\n#0 c"));
  }

  void failuresOutsideSlots_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("terminate") << "terminate" << "error: std::terminate: uncaught std::logic_error: thread failed";
    QTest::newRow("qFatal") << "fatal" << "error: Qt fatal: renderer lost";
  }
  // Both rows end the probe abnormally, so the report has to be on disk before the process goes.
  // Only the start of the text is compared, because the stack lines differ between builds.
  void failuresOutsideSlots() {
    QFETCH(QString, mode);
    QFETCH(QString, expected);
    QTemporaryDir cwd;
    const ProbeRun run = runProbe(cwd.path(), mode);
    QCOMPARE(run.status, QProcess::CrashExit);  // the process ends, after writing
    const QStringList names = reports(cwd.path());
    QCOMPARE(names.size(), 1);
    QVERIFY(kReportName.match(names.first()).hasMatch());
    const QString text = allReports(cwd.path());
    QVERIFY2(text.startsWith(expected + QStringLiteral("\nstack:\n")), qPrintable(text));
  }

  // Each fatal signal, sent from outside or met in the process (a stack overflow), leaves a
  // report found like any other, and still ends the process with that signal.
  void fatalSignalsLeaveAReport_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGSEGV") << "wait" << SIGSEGV << "SIGSEGV";
    QTest::newRow("SIGBUS") << "wait" << SIGBUS << "SIGBUS";
    QTest::newRow("SIGILL") << "wait" << SIGILL << "SIGILL";
    QTest::newRow("SIGFPE") << "wait" << SIGFPE << "SIGFPE";
    QTest::newRow("SIGABRT") << "wait" << SIGABRT << "SIGABRT";
    // This row sends no signal: the probe overflows its own stack, and the report has to be
    // written although that stack is used up.
    QTest::newRow("stack overflow") << "overflow" << SIGSEGV << "SIGSEGV";
  }
  void fatalSignalsLeaveAReport() {
    QFETCH(QString, mode);
    QFETCH(int, signal);
    QFETCH(QString, name);
    QTemporaryDir cwd;
    QProcess p;
    p.setWorkingDirectory(cwd.path());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(CRASH_PROBE_PATH), {mode});
    QVERIFY(p.waitForStarted());
    if (mode == QLatin1String("wait")) {
      // The signal may be sent only after the probe has said it is ready. The condition asks for a
      // full line because the output can arrive in pieces, and it waits in steps of 100 ms up to
      // 20 seconds.
      QTRY_VERIFY_WITH_TIMEOUT(p.canReadLine() || (p.waitForReadyRead(100) && p.canReadLine()), 20000);
      QCOMPARE(p.readLine().trimmed(), QByteArray("ready"));
      QCOMPARE(::kill(static_cast<pid_t>(p.processId()), signal), 0);
    }
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    // For a process ended by a signal, QProcess gives the signal's number as the exit code. Ending
    // in any other way, such as a plain exit after the report, would fail here.
    QCOMPARE(p.exitCode(), signal);  // ended by the signal itself
    const QStringList names = reports(cwd.path());
    QCOMPARE(names.size(), 1);
    QVERIFY2(kReportName.match(names.first()).hasMatch(), qPrintable(names.first()));
    const QString text = allReports(cwd.path());
    // For SIGSEGV, number 11 on Linux, the text has to begin "error: fatal signal SIGSEGV (11)",
    // then the stack heading and frame 0. The next check wants a frame 1 as well, so a trace of a
    // single frame is not enough.
    const QString head = QStringLiteral("error: fatal signal %1 (%2)\nstack:\n#0 ").arg(name).arg(signal);
    QVERIFY2(text.startsWith(head), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\n#1 ")), qPrintable(text));
  }

  void twoSlotFailuresLoseNoReport() {
    QTemporaryDir cwd;
    const ProbeRun run = runProbe(cwd.path(), QStringLiteral("slot"));
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 7);
    // The two failures may fall in one second or in two, giving one file or two, so the texts of
    // all files are joined before counting.
    const QString text = allReports(cwd.path());
    QCOMPARE(text.count(QStringLiteral("\nstack:")), 2);
    QVERIFY(text.contains(QStringLiteral("error: std::runtime_error: first\nstack:")));
    // A thrown int carries no message, so its report names the type alone.
    QVERIFY(text.contains(QStringLiteral("error: int\nstack:")));
  }

  void unwritableFolderDoesNotCrash() {
    QTemporaryDir cwd;
    QFile blocker(cwd.filePath(QStringLiteral("crash")));  // a file where the folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The same mode as in the test above has to reach the same exit code 7, although no report can
    // be written.
    const ProbeRun run = runProbe(cwd.path(), QStringLiteral("slot"));
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 7);
  }
};

int main(int argc, char** argv) {
  // Reports go below the working directory: a fresh one for this run.
  QTemporaryDir cwd;
  // The directory is changed before the application and the capture are set up, so nothing is
  // written where the test was started. As cwd is declared first, it is destroyed last, after the
  // application.
  QDir::setCurrent(cwd.path());
  NimbraApplication app(argc, argv);
  CrashCapture::install();
  TestCrash test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_crash.moc"
