// Rules of the alert pages that need no network: the filters each camera offers and what each
// keeps, type labels, the seven-day calendar under the time zone in TZ, the header, the 16:9 box.
#include <QtTest>

#include "generated/l10n.h"
#include "ui/alert/alert_logic.h"
#include "alert_fakes.h"

using fakes::alarm;

class TestAlertLogic : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    S::load(QStringLiteral("en"));
    Config::deviceInfos = std::make_shared<std::vector<DeviceInfo>>(std::vector<DeviceInfo>{
        fakes::camera("PLAIN", 1),
        fakes::camera("SOUND", 1, {{"soundDetect", "1"}}),
        fakes::camera("BELL", 5, {{"soundDetect", "1"}}, true),
        fakes::camera("INSIDE", 3, {{"insideCognitiveTypes", "pet,humanoid"}}),
        fakes::camera("INSIDEPET", 3, {{"insideCognitiveTypes", "pet"}}),
        // The record's own type counts, not the text its base carries.
        fakes::camera("BELLNOBASE", 5, {{"soundDetect", "1"}}, false, {}, Json()),
        fakes::camera("BELLOTHERBASE", 5, {{"soundDetect", "1"}}, false, {}, Json("1")),
        fakes::camera("PLAINBELLBASE", 1, {{"soundDetect", "1"}}, false, {}, Json("5")),
    });
  }

  void offeredFilters_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<bool>("menu");
    QTest::newRow("not in the account") << "GONE" << QStringList{"", "5010"} << false;
    QTest::newRow("plain camera") << "PLAIN" << QStringList{"", "5010"} << false;
    QTest::newRow("sound detection") << "SOUND" << QStringList{"", "5010", "5012"} << true;
    QTest::newRow("doorbell with cloud AI")
        << "BELL" << QStringList{"", "5010", "5012", "6010", "4030", "humanoid"} << true;
    QTest::newRow("doorbell, base without a type") << "BELLNOBASE" << QStringList{"", "5010", "5012", "6010", "4030"}
                                                   << true;
    QTest::newRow("doorbell, base of another type")
        << "BELLOTHERBASE" << QStringList{"", "5010", "5012", "6010", "4030"} << true;
    QTest::newRow("camera, base of a doorbell") << "PLAINBELLBASE" << QStringList{"", "5010", "5012"} << true;
    QTest::newRow("person detection inside") << "INSIDE" << QStringList{"", "5010", "humanoid"} << true;
    QTest::newRow("other detection inside") << "INSIDEPET" << QStringList{"", "5010"} << true;
  }
  void offeredFilters() {
    QFETCH(QString, device);
    QFETCH(QStringList, codes);
    QFETCH(bool, menu);
    QCOMPARE(alert::sortTypes(device), codes);
    QCOMPARE(alert::supportsFilter(device), menu);
  }

  void whatEachFilterKeeps() {
    const std::vector<Alarms> day{alarm("m", "5010"), alarm("s", "5012"), alarm("ms", "5013"), alarm("a", "4030"),
                                  alarm("v", "6010"), alarm("h", "5010", "C", true, "20250303", {"humanoid"}),
                                  alarm("n", "null")};
    const QList<std::pair<QString, QStringList>> table{
        {"", {"m", "s", "ms", "a", "v", "h", "n"}},
        {"5010", {"m", "ms", "h"}},
        {"5012", {"s", "ms"}},
        {"6010", {"v"}},
        {"4030", {"a"}},
        {"humanoid", {"h"}},
        {"bogus", {"m", "s", "ms", "a", "v", "h", "n"}},
    };
    for (const auto& [code, kept] : table) {
      QStringList got;
      for (const Alarms& a : alert::filtered(day, code)) got << a.cts();
      QCOMPARE(got, kept);
    }
    QCOMPARE(alert::sortLabel("bogus"), QStringLiteral("All activities"));
    QCOMPARE(alert::sortLabel("humanoid"), QStringLiteral("Person"));
  }

  void typeLabels() {
    // The strip names sound alarms; the grid counts them as motion.
    const QList<std::tuple<QString, QString, QString>> table{
        {"5010", "Motion alert", "Motion alert"}, {"5012", "Sound alert", "Motion alert"},
        {"5013", "Sound alert", "Motion alert"},  {"6010", "Visitor call", "Visitor call"},
        {"4030", "Anti-removal alert", "Anti-removal alert"}};
    for (const auto& [type, strip, grid] : table) {
      QCOMPARE(alert::stripTypeLabel(alarm("1", type)), strip);
      QCOMPARE(alert::gridTypeLabel(alarm("1", type)), grid);
    }
  }

  // Run under TZ=UTC, TZ=Asia/Tokyo (east) and TZ=America/Los_Angeles (west).
  void calendarCells() {
    const QByteArray tz = qgetenv("TZ");
    // 3 March 2025 at 23:30 UTC: already the 4th in Tokyo, still the 3rd in Los Angeles.
    const QDateTime now(QDate(2025, 3, 3), QTime(23, 30), QTimeZone::utc());
    const QDate today = tz == "Asia/Tokyo" ? QDate(2025, 3, 4) : QDate(2025, 3, 3);
    const auto cells = alert::calendarCells(now, "20250302", {"20250226", "20250302", "20250310"});
    QCOMPARE(cells.size(), size_t(7));
    int todays = 0;
    for (size_t i = 0; i < 7; ++i) {
      const auto& c = cells[i];
      QCOMPARE(c.date, today.addDays(int(i) - 6));
      QCOMPARE(c.day, QString::number(c.date.day()));
      todays += c.today;
      QCOMPARE(c.selected, c.cdate == QLatin1String("20250302"));
      QCOMPARE(c.hasRecords, c.cdate == QLatin1String("20250226") || c.cdate == QLatin1String("20250302"));
    }
    QCOMPARE(todays, 1);  // one "Today", whatever the zone
    QCOMPARE(cells[6].topLine, QStringLiteral("Today"));
    // Weekdays, Monday first: 25 February 2025 was a Tuesday, 27 February a Thursday.
    const QStringList names{"Mon", "Tue", "Wed", "Thur", "Fri", "Sat", "Sun"};
    for (size_t i = 0; i < 6; ++i) QCOMPARE(cells[i].topLine, names[cells[i].date.dayOfWeek() - 1]);
    if (tz != "Asia/Tokyo") {
      QCOMPARE(cells[0].date, QDate(2025, 2, 25));
      QCOMPARE(cells[2].topLine, QStringLiteral("Thur"));
    }
    // Leap year: from the 26th of February (noon UTC is the 3rd of March in all three zones).
    const auto leap = alert::calendarCells(QDateTime(QDate(2024, 3, 3), QTime(12, 0), QTimeZone::utc()), "", {});
    QCOMPARE(leap[0].date, QDate(2024, 2, 26));
    // A day older than the seven: no cell is selected.
    for (const auto& c : alert::calendarCells(now, "20250101", {})) QVERIFY(!c.selected);
  }

  void calendarHeader() {
    const QList<std::tuple<QString, QString, QString>> table{
        {"20250303", "Feb.2025", "Mar.2025"},  // the seven days reach into February
        {"20250307", "Mar.2025", ""},          // all in March: one centred label
        {"20250106", "Dec.2024", "Jan.2025"},
        {"20250101", "Dec.2024", "Jan.2025"},
        {"20250107", "Jan.2025", ""}};
    for (const auto& [day, left, right] : table) {
      const auto h = alert::calendarHeader(day);
      QCOMPARE(h.left, left);
      QCOMPARE(h.right, right);
    }
  }

  void displayBox() {
    const QRectF wide = alert::displayBox(QSizeF(1000, 400));
    QCOMPARE(qRound(wide.width()), 711);
    QCOMPARE(wide.height(), 400.0);
    QCOMPARE(qRound(wide.left()), 144);
    const QRectF tall = alert::displayBox(QSizeF(640, 720));
    QCOMPARE(tall.size(), QSizeF(640, 360));
    QCOMPARE(tall.top(), 180.0);
    QVERIFY(alert::displayBox(QSizeF(0, 100)).isEmpty());
  }
};

QTEST_MAIN(TestAlertLogic)
#include "test_alert_logic.moc"
