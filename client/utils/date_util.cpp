/*
 * Reads fixed-width digit texts by character position and turns them into display strings, day
 * comparisons or the next day's text. The formatters slice the text directly and check little
 * beyond length and month, while the comparisons and the next-day function first build a real UTC
 * date through midnightUtc, which also rejects impossible days. No function keeps state.
 */
#include "utils/date_util.h"

#include <QTimeZone>
#include <array>

namespace {
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr qint64 kDayMs = 86'400'000;

// The abbreviation of the month at characters 4-5, or nothing outside 01-12.
std::optional<QString> monthAbbreviation(const QString& text) {
  bool ok = false;
  const int month = text.mid(4, 2).toInt(&ok);
  if (!ok || month < 1 || month > 12) return std::nullopt;
  return QString::fromLatin1(kMonths[static_cast<size_t>(month - 1)]);
}

// Midnight UTC of a cdate; invalid for a bad text.
QDateTime midnightUtc(const QString& cdate) {
  // The length is checked before slicing; a day that does not exist, such as 20230230, fails at
  // isValid.
  if (cdate.size() != 8) return {};
  bool y = false, m = false, d = false;
  const QDate date(cdate.left(4).toInt(&y), cdate.mid(4, 2).toInt(&m), cdate.mid(6, 2).toInt(&d));
  if (!y || !m || !d || !date.isValid()) return {};
  return QDateTime(date, QTime(0, 0), QTimeZone::utc());
}
}  // namespace

// Day and year are copied as text without a check: "20240307" gives "Mar.07.2024".
std::optional<QString> formatCdate(const QString& cdate) {
  if (cdate.size() != 8) return std::nullopt;
  const auto month = monthAbbreviation(cdate);
  if (!month) return std::nullopt;
  return *month + QLatin1Char('.') + cdate.mid(6, 2) + QLatin1Char('.') + cdate.left(4);
}

std::optional<QString> formatCdateYearMonth(const QString& cdate, int offsetMonth) {
  if (cdate.size() != 8) return std::nullopt;
  bool y = false, m = false, d = false;
  const int year = cdate.left(4).toInt(&y);
  const int month = cdate.mid(4, 2).toInt(&m);
  const int day = cdate.mid(6, 2).toInt(&d);
  // Day 31 passes for every month, since the sum below carries it over. For "20240131" and offset
  // 1, February 1 plus 30 days is March 2, giving "Mar.2024".
  if (!y || !m || !d || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  // Month and day carry like a calendar: month 0 is December before, day 31 of February runs
  // into March.
  const QDate date = QDate(year, 1, 1).addMonths(month - 1 + offsetMonth).addDays(day - 1);
  // Catches year 0000, which QDate does not have.
  if (!date.isValid()) return std::nullopt;
  return QString::fromLatin1(kMonths[static_cast<size_t>(date.month() - 1)]) + QLatin1Char('.') +
         QString::number(date.year());
}

bool isSameMonthWithin5Days(const QString& cdate) {
  const QDateTime day = midnightUtc(cdate);
  if (!day.isValid()) return true;
  // 20240307 goes back to March 1 and gives true; 20240306 goes back to February 29 and gives
  // false.
  return day.addDays(-6).date().month() == day.date().month();
}

bool isSameDay(const QString& cdate, const QDateTime& instant) {
  const QDateTime day = midnightUtc(cdate);
  if (!day.isValid()) return true;
  // Whole days, truncated toward zero.
  return day.msecsTo(instant) / kDayMs == 0;
}

bool isToday(const QString& cdate, const QDateTime& now) {
  const QDateTime day = midnightUtc(cdate);
  if (!day.isValid()) return false;
  // The division drops the part day: 47 hours after midnight gives 1 and passes, 48 hours gives 2
  // and does not.
  return day.msecsTo(now) / kDayMs <= 1;
}

std::optional<QString> getTomorrowMillisecond(const QString& cdate) {
  const QDateTime day = midnightUtc(cdate);
  if (!day.isValid()) return std::nullopt;
  // UTC has no clock changes, so 86,400 seconds is exactly one day: "20240229" gives
  // "20240301000000".
  const QDate next = day.addSecs(86'400).date();
  return QString::number(next.year()) + QStringLiteral("%1").arg(next.month(), 2, 10, QLatin1Char('0')) +
         QStringLiteral("%1").arg(next.day(), 2, 10, QLatin1Char('0')) + QStringLiteral("000000");
}

std::optional<QString> formatCtime(const std::optional<QString>& ctime) {
  if (!ctime || ctime->size() != 14) return std::nullopt;
  const auto month = monthAbbreviation(*ctime);
  if (!month) return std::nullopt;
  const QString& t = *ctime;
  // The time is copied as it stands, without zone conversion or seconds: "20240307154500" gives
  // "Mar.07.2024 15:45".
  return *month + QLatin1Char('.') + t.mid(6, 2) + QLatin1Char('.') + t.left(4) + QLatin1Char(' ') + t.mid(8, 2) +
         QLatin1Char(':') + t.mid(10, 2);
}

std::optional<QString> formatCtimeMonthDayTime(const std::optional<QString>& ctime) {
  if (!ctime || ctime->size() != 14) return std::nullopt;
  const auto month = monthAbbreviation(*ctime);
  if (!month) return std::nullopt;
  const QString& t = *ctime;
  return *month + QLatin1Char('.') + t.mid(6, 2) + QLatin1Char(' ') + t.mid(8, 2) + QLatin1Char(':') + t.mid(10, 2);
}
