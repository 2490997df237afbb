// The alert pages' rules that need no screen: which type filters a camera offers and what each
// keeps, the labels of alarm types, the seven-day calendar and the 16:9 display box.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

class Alarms;

namespace alert {

// Filter codes: "" all, "5010" motion, "5012" sound, "6010" visitor call, "4030" anti-removal,
// "humanoid" person. The codes a camera offers, in menu order.
QStringList sortTypes(const QString& deviceId);
// Whether the camera's alarms can be filtered at all (a camera not in the account: no).
bool supportsFilter(const QString& deviceId);
// Whether the filter `code` keeps the alarm; an unknown code keeps every alarm.
bool sortKeeps(const QString& code, const Alarms& alarm);
QString sortLabel(const QString& code);
std::vector<Alarms> filtered(const std::vector<Alarms>& alarms, const QString& code);

// Type label of the edit grid (sound alarms read "Motion alert") and of the player strip.
QString gridTypeLabel(const Alarms& alarm);
QString stripTypeLabel(const Alarms& alarm);

// The URL of the first "video" clip, else "".
QString videoUrl(const Alarms& alarm);
// The URL of the first "original" picture, else "".
QString originalPictureUrl(const Alarms& alarm);
// The URL of the first picture, whatever its tag, else "".
QString thumbnailUrl(const Alarms& alarm);

// The camera's name: the alias of its information record, else the id.
QString deviceName(const QString& deviceId);

// One cell of the seven-day calendar.
struct CalendarCell {
  QDate date;
  QString cdate;    // yyyyMMdd
  QString topLine;  // "Today" or the weekday
  QString day;      // day of the month, no leading zero
  bool today = false;
  bool selected = false;
  bool hasRecords = false;
};
// The local date of `now` and the six days before it, oldest first. "Today" marks the one cell
// whose date is the local date.
std::vector<CalendarCell> calendarCells(const QDateTime& now, const QString& selectedDate,
                                        const std::vector<QString>& recordDates);
// The month header: one label when all seven days before the selected day lie in its month,
// else the previous month's label and the selected month's.
struct CalendarHeader {
  QString left;
  QString right;  // empty: `left` is the one centred label
};
CalendarHeader calendarHeader(const QString& selectedDate);
QString toCdate(const QDate& date);

// The 16:9 box centred in an area.
QRectF displayBox(const QSizeF& area);

}  // namespace alert
