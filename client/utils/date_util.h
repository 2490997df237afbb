#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The cloud's dates: a day (cdate) is yyyyMMdd, an instant (ctime) yyyyMMddHHmmss. A day as an
// instant is its midnight UTC. Texts of the wrong length (or with a month outside 01-12) give
// nothing or the documented answer; nothing reads out of range.

// Mon.dd.yyyy
std::optional<QString> formatCdate(const QString& cdate);
// Mon.yyyy of the day moved by offsetMonth months (with the usual calendar carry).
std::optional<QString> formatCdateYearMonth(const QString& cdate, int offsetMonth = 0);
// Whether the day and the day six days earlier lie in the same month (true for a bad text).
bool isSameMonthWithin5Days(const QString& cdate);
// Whether fewer than 24 hours separate the instant from the day's midnight UTC (true for a bad text).
bool isSameDay(const QString& cdate, const QDateTime& instant);
// Whether less than two whole days have passed since the day's midnight UTC (false for a bad text).
bool isToday(const QString& cdate, const QDateTime& now = QDateTime::currentDateTimeUtc());
// The following day at midnight as a ctime: yyyyMMdd000000.
std::optional<QString> getTomorrowMillisecond(const QString& cdate);
// Mon.dd.yyyy HH:mm
std::optional<QString> formatCtime(const std::optional<QString>& ctime);
// Mon.dd HH:mm
std::optional<QString> formatCtimeMonthDayTime(const std::optional<QString>& ctime);
