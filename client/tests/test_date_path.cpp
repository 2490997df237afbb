// Cloud date formatting and the local media folders.
#include <QtTest>

#include "config/config.h"
#include "config/env.h"
#include "config/preferences.h"
#include "utils/date_util.h"
#include "utils/path_util.h"

namespace {
// Times are in UTC so that the hour gaps the tests count do not move with the machine's time zone
// or a clock change.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc());
}
// Turns a missing result into a visible word, so that table rows can expect it as text and a
// failure shows it apart from an empty string.
QString orNothing(const std::optional<QString>& v) { return v ? *v : QStringLiteral("<nothing>"); }
}  // namespace

// The tests share static state: the signed-in user in Config and the stored cache root in
// Preferences. Each test that depends on the user sets it first, and those that store a root
// remove it at the end, so that later tests do not get a folder that is gone.
class TestDatePath : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private slots:
  void initTestCase() {
    // The default cache folder is made from the working folder, which other tests share: this
    // test gets one of its own.
    QVERIFY(QDir::setCurrent(dir_.path()));
    QVERIFY(dir_.isValid());
    // All preference writes of this class go to a file in the temporary folder, not to the
    // settings of whoever runs the test.
    Preferences::open(dir_.filePath(QStringLiteral("prefs.ini")));
  }

  // The first column is a short name that formatting() maps to a function and its month offset; a
  // new name needs a branch there too.
  void formatting_data() {
    QTest::addColumn<QString>("fn");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("cdate") << "cdate" << "20240105" << "Jan.05.2024";
    QTest::newRow("cdate Dec") << "cdate" << "20231231" << "Dec.31.2023";
    // Seven digits are one too few for a day, so nothing is returned in place of a partly read
    // date. The rows below do the same for months 13 and 00 and for letters.
    QTest::newRow("cdate short") << "cdate" << "2024010" << "<nothing>";
    QTest::newRow("cdate month 13") << "cdate" << "20241305" << "<nothing>";
    QTest::newRow("cdate month 00") << "cdate" << "20240005" << "<nothing>";
    QTest::newRow("cdate letters") << "cdate" << "2024ab05" << "<nothing>";
    // The input is year to second in 14 digits; the seconds are dropped, not rounded, as 23:59:59
    // giving 23:59 shows further down.
    QTest::newRow("ctime") << "ctime" << "20240105093000" << "Jan.05.2024 09:30";
    QTest::newRow("ctime short") << "ctime" << "2024010509300" << "<nothing>";
    QTest::newRow("ctime bad month") << "ctime" << "20249905093000" << "<nothing>";
    QTest::newRow("monthDayTime") << "mdt" << "20240105093000" << "Jan.05 09:30";
    QTest::newRow("monthDayTime Nov") << "mdt" << "20241130235959" << "Nov.30 23:59";
    QTest::newRow("yearMonth") << "ym" << "20240103" << "Jan.2024";
    QTest::newRow("yearMonth -1") << "ym-1" << "20240103" << "Dec.2023";
    // Adding a month to 31 January gives 31 February, which runs over into March: the 3rd in 2023,
    // the 2nd in the leap year 2024. Cutting the day back to the month's end would give Feb and
    // fail both rows.
    QTest::newRow("yearMonth +1 carry") << "ym+1" << "20230131" << "Mar.2023";
    QTest::newRow("yearMonth +1 leap") << "ym+1" << "20240131" << "Mar.2024";
    // February plus 11 is month 13, which becomes January of the next year.
    QTest::newRow("yearMonth +11") << "ym+11" << "20240215" << "Jan.2025";
    QTest::newRow("yearMonth short") << "ym" << "202401" << "<nothing>";
    // The result is a 14-digit time at midnight of the next day, in the same form as the cloud
    // times above, not a count of milliseconds.
    QTest::newRow("tomorrow year end") << "tomorrow" << "20231231" << "20240101000000";
    QTest::newRow("tomorrow leap") << "tomorrow" << "20240228" << "20240229000000";
    QTest::newRow("tomorrow non-leap") << "tomorrow" << "20230228" << "20230301000000";
    QTest::newRow("tomorrow short") << "tomorrow" << "2023123" << "<nothing>";
  }
  // A name that matches no branch leaves the result empty, which reads as "<nothing>".
  void formatting() {
    QFETCH(QString, fn);
    QFETCH(QString, in);
    QFETCH(QString, out);
    std::optional<QString> got;
    if (fn == QLatin1String("cdate")) got = formatCdate(in);
    else if (fn == QLatin1String("ctime")) got = formatCtime(in);
    else if (fn == QLatin1String("mdt")) got = formatCtimeMonthDayTime(in);
    else if (fn == QLatin1String("ym")) got = formatCdateYearMonth(in);
    else if (fn == QLatin1String("ym-1")) got = formatCdateYearMonth(in, -1);
    else if (fn == QLatin1String("ym+1")) got = formatCdateYearMonth(in, 1);
    else if (fn == QLatin1String("ym+11")) got = formatCdateYearMonth(in, 11);
    else if (fn == QLatin1String("tomorrow")) got = getTomorrowMillisecond(in);
    QCOMPARE(orNothing(got), out);
  }

  void nothingFormatsNothing() {
    QVERIFY(!formatCtime(std::nullopt));
    QVERIFY(!formatCtimeMonthDayTime(std::nullopt));
  }

  void dayQuestions() {
    // The answer turns between the 6th and the 7th. Text of the wrong length answers true here and
    // in isSameDay, but false in isToday, so callers cannot count on one default for bad input.
    QCOMPARE(isSameMonthWithin5Days(QStringLiteral("20240106")), false);
    QCOMPARE(isSameMonthWithin5Days(QStringLiteral("20240107")), true);
    QCOMPARE(isSameMonthWithin5Days(QStringLiteral("2024010")), true);

    const QString day = QStringLiteral("20240110");
    // The day is measured from its midnight, and the given time has to be less than 24 hours away
    // on either side. So 01:00 on the day before still counts as the same day, and midnight does
    // not.
    QCOMPARE(isSameDay(day, utc(2024, 1, 9, 1)), true);        // 23 hours before
    QCOMPARE(isSameDay(day, utc(2024, 1, 9, 0)), false);       // exactly 24 hours before
    QCOMPARE(isSameDay(day, utc(2024, 1, 11, 0)), false);      // exactly 24 hours after
    QCOMPARE(isSameDay(day, utc(2024, 1, 10, 23, 59)), true);
    QCOMPARE(isSameDay(QStringLiteral("bad"), utc(2024, 1, 1)), true);

    const QDateTime now = utc(2024, 1, 10, 12);
    // The time from the day's midnight to now has to be under 48 hours, and there is no limit on
    // the other side. At noon on the 10th, the 10th is 12 hours back.
    QCOMPARE(isToday(QStringLiteral("20240110"), now), true);
    QCOMPARE(isToday(QStringLiteral("20240109"), now), true);   // 36 hours: less than two days
    QCOMPARE(isToday(QStringLiteral("20240108"), now), false);  // 60 hours
    QCOMPARE(isToday(QStringLiteral("20240301"), now), true);   // the future
    QCOMPARE(isToday(QStringLiteral("2024011"), now), false);
  }

  void mediaFoldersUnderDefaultRoot() {
    // Config's default root is the working directory's "cache".
    Config::userName = QStringLiteral("alice@example.com");
    // No root is stored at this point, so the default one is used. The call also makes the folder,
    // which the isDir check relies on.
    const auto record = PathUtil::getRecordCacheDir(QStringLiteral("CAM-001"));
    QVERIFY(record);
    QCOMPARE(*record, Config::defaultCacheDir() + QStringLiteral("/alice@example.com/record/CAM-001/"));
    QVERIFY(QFileInfo(*record).isDir());
    const auto image = PathUtil::getImageCacheDir(QStringLiteral("CAM-001"));
    QVERIFY(image);
    QCOMPARE(*image, Config::defaultCacheDir() + QStringLiteral("/alice@example.com/image/CAM-001/"));
    // The default root is shared by the whole class, so the folders made here are taken away
    // again.
    QDir(Config::defaultCacheDir()).removeRecursively();
  }

  void hostileNamesStayBelowTheRoot_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("expected");  // below the root
    QTest::newRow("plain") << "bob" << "D1" << "bob/record/D1/";
    // A name made of dots alone has its dots replaced, since ".." as a folder would lead out of
    // the user's folder.
    QTest::newRow("dot-dot device") << "bob" << ".." << "bob/record/__/";
    QTest::newRow("dot device") << "bob" << "." << "bob/record/_/";
    // Replacing the separators is enough here: ".._.._etc" is one plain folder name, so its dots
    // can stay.
    QTest::newRow("climbing device") << "bob" << "../../etc" << "bob/record/.._.._etc/";
    QTest::newRow("absolute device") << "bob" << "/etc/passwd" << "bob/record/_etc_passwd/";
    QTest::newRow("backslash device") << "bob" << "..\\..\\x" << "bob/record/.._.._x/";
    QTest::newRow("dot-dot user") << ".." << "D1" << "__/record/D1/";
    QTest::newRow("separator user") << "a/../../b" << "D1" << "a_.._.._b/record/D1/";
    // Each control character becomes one underscore, so the line break and the tab after "eve"
    // give two.
    QTest::newRow("control chars") << QStringLiteral("eve\n\t") << QStringLiteral("D\x01") << "eve__/record/D_/";
    // An empty device name still gets a folder level of its own; without it the path would end at
    // the folder shared by all devices.
    QTest::newRow("empty device") << "bob" << "" << "bob/record/_/";
    QTest::newRow("unicode kept") << QStringLiteral("Büro-电脑") << "D1" << QStringLiteral("Büro-电脑/record/D1/");
  }
  void hostileNamesStayBelowTheRoot() {
    QFETCH(QString, user);
    QFETCH(QString, device);
    QFETCH(QString, expected);
    QTemporaryDir root;
    Preferences::setString(PathUtil::appCacheDir(), root.path());
    Config::userName = user;
    const auto path = PathUtil::getRecordCacheDir(device);
    QVERIFY(path);
    QCOMPARE(*path, root.path() + QLatin1Char('/') + expected);
    // The next check counts a single entry below the root: the user's folder.
    QVERIFY(QFileInfo(*path).isDir());
    // Nothing was made beside the root.
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
    Preferences::remove(PathUtil::appCacheDir());
  }

  void storedRootWithTrailingSlash() {
    QTemporaryDir root;
    Preferences::setString(PathUtil::appCacheDir(), root.path() + QStringLiteral("/"));
    Config::userName = QStringLiteral("bob");
    // The slash stored at the end of the root must not be doubled in the result.
    QCOMPARE(orNothing(PathUtil::getImageCacheDir(QStringLiteral("D9"))), root.path() + QStringLiteral("/bob/image/D9/"));
    Preferences::remove(PathUtil::appCacheDir());
  }

  void folderThatCannotBeMadeGivesNothing() {
    QTemporaryDir root;
    // A file where the user's folder should be.
    QFile blocker(root.filePath(QStringLiteral("carol")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences::setString(PathUtil::appCacheDir(), root.path());
    Config::userName = QStringLiteral("carol");
    QVERIFY(!PathUtil::getRecordCacheDir(QStringLiteral("D1")));
    // An existing path is not enough for success: it has to be a folder, and here it is the
    // blocking file itself.
    QVERIFY(!PathUtil::createCacheDir(root.filePath(QStringLiteral("carol"))));
    Preferences::remove(PathUtil::appCacheDir());
  }

  // Unlike an empty device name, which becomes "_", a missing user gives no path at all, so
  // nobody's recordings end up in a shared folder.
  void noUserNoFolder() {
    Config::userName = QString();
    QVERIFY(!PathUtil::getRecordCacheDir(QStringLiteral("D1")));
  }

  void preferenceKeys() {
    const QString name = Env::config().name;
    QCOMPARE(PathUtil::appCacheDir(), QStringLiteral("APP_CACHE_DIR_") + name);
    QCOMPARE(keyRememberUsername(), QStringLiteral("KEY_REMEMBER_USERNAME_") + name);
    QCOMPARE(keyRememberPassword(), QStringLiteral("KEY_REMEMBER_PASSWORD_") + name);
    Config::userName = QString();
    // The quad list is kept per user, and with nobody signed in the word "null" takes the user's
    // place. The remember keys above carry no user, since they are read before anyone has signed
    // in.
    QCOMPARE(keyQuadList(), QStringLiteral("KEY_QUAD_LIST_") + name + QStringLiteral("_null"));
    Config::userName = QStringLiteral("dora");
    QCOMPARE(keyQuadList(), QStringLiteral("KEY_QUAD_LIST_") + name + QStringLiteral("_dora"));
  }

  void jsonPreferenceRoundTrip() {
    // The key "z" is put before "a" on purpose: comparing the dumps fails if storing or reading
    // sorts the keys.
    nlohmann::ordered_json groups = {{"z", 1}, {"a", {{"deviceId", "D1"}, {"no", 2}}}};
    Preferences::setJson(QStringLiteral("k"), groups);
    Preferences::sync();
    QCOMPARE(Preferences::getJson(QStringLiteral("k")).dump(), groups.dump());
    // Text that is not valid JSON reads as a null value and does not throw, so callers have to
    // test for null.
    Preferences::setString(QStringLiteral("k"), QStringLiteral("{broken"));
    QVERIFY(Preferences::getJson(QStringLiteral("k")).is_null());
  }

  void signOutClearsAccountButNotAgent() {
    Config::agentName = QStringLiteral("host");
    Config::agentToken = QStringLiteral("token");
    Config::userName = QStringLiteral("erin");
    Config::clearAccount();
    // The name has to be null and not merely empty after signing out, while the agent's name and
    // token outlive the account.
    QVERIFY(Config::userName.isNull());
    QCOMPARE(Config::agentName, QStringLiteral("host"));
    QCOMPARE(Config::agentToken, QStringLiteral("token"));
  }
};

QTEST_MAIN(TestDatePath)
#include "test_date_path.moc"
