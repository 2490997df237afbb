/*
 * Turns device and alarm records into what the alert pages show: filter codes, filtered lists,
 * labels, media URLs, calendar cells and the display box. The functions keep no state: device
 * lookups read Config::deviceInfos on each call, and labels are read from S::current() each time,
 * so a caller must ask again after either changes. The codes that sortTypes offers are the ones
 * sortLabel and sortKeeps branch on; a code added to the first alone would be labelled as "all"
 * and would filter nothing.
 */
#include "ui/alert/alert_logic.h"

#include "config/config.h"
#include "generated/l10n.h"
#include "model/alarms.h"
#include "model/device_info.h"
#include "utils/date_util.h"

namespace alert {

namespace {

// The result points into Config::deviceInfos, so use it at once and don't store it: replacing or
// growing that list would leave it dangling. Null means no list or no such camera.
const DeviceInfo* infoOf(const QString& deviceId) {
  if (!Config::deviceInfos) return nullptr;
  for (const DeviceInfo& d : *Config::deviceInfos)
    if (d.deviceId == deviceId) return &d;
  return nullptr;
}

// A null tag accepts the first entry, whatever its tag. The first match decides: if its URL is the
// text "null", the result is empty and later entries are not tried.
QString firstUrl(const std::optional<std::vector<Avs>>& list, const char* tag) {
  if (!list) return {};
  for (const Avs& a : *list)
    if (!tag || a.get("tags") == QLatin1String(tag)) return a.url() == QLatin1String("null") ? QString() : a.url();
  return {};
}

}  // namespace

QStringList sortTypes(const QString& deviceId) {
  QStringList codes{QString(""), QStringLiteral("5010")};
  const DeviceInfo* d = infoOf(deviceId);
  if (!d) return codes;
  if (d->isSupportSoundDetect()) codes << QStringLiteral("5012");
  if (d->deviceType == 5) codes << QStringLiteral("6010") << QStringLiteral("4030");
  // Both info and capability may be absent; the null string then simply leaves the person filter
  // to the cloud check below.
  const QString inside = d->info && d->info->capability ? d->info->capability->get("insideCognitiveTypes") : QString();
  if (d->isCloudSupportAI() || (!inside.isNull() && inside.contains(QLatin1String("humanoid"))))
    codes << QStringLiteral("humanoid");
  return codes;
}

bool supportsFilter(const QString& deviceId) {
  const DeviceInfo* d = infoOf(deviceId);
  return d && d->isSupportFilter();
}

bool sortKeeps(const QString& code, const Alarms& a) {
  if (code == QLatin1String("5010")) return a.isMotion();
  if (code == QLatin1String("5012")) return a.isSound();
  if (code == QLatin1String("6010")) return a.isVisitorCall();
  if (code == QLatin1String("4030")) return a.isAntiRemoval();
  if (code == QLatin1String("humanoid")) return a.isHuman();
  return true;
}

QString sortLabel(const QString& code) {
  const S& s = S::current();
  if (code == QLatin1String("5010")) return s.alert_motion_event();
  if (code == QLatin1String("5012")) return s.alert_sound_alert();
  if (code == QLatin1String("6010")) return s.alert_visitor_call();
  if (code == QLatin1String("4030")) return s.alert_tamper();
  if (code == QLatin1String("humanoid")) return s.cloud_ai_type_human();
  return s.alert_all_active();
}

std::vector<Alarms> filtered(const std::vector<Alarms>& alarms, const QString& code) {
  std::vector<Alarms> out;
  for (const Alarms& a : alarms)
    if (sortKeeps(code, a)) out.push_back(a);
  return out;
}

QString gridTypeLabel(const Alarms& a) {
  const S& s = S::current();
  if (a.isVisitorCall()) return s.alert_visitor_call();
  if (a.isAntiRemoval()) return s.alert_tamper();
  return s.alert_motion_event();
}

// Visitor calls and anti-removal alarms win over sound, so an alarm that is both sound and visitor
// call reads as a visitor call.
QString stripTypeLabel(const Alarms& a) {
  if (a.isSound() && !a.isVisitorCall() && !a.isAntiRemoval()) return S::current().alert_sound_alert();
  return gridTypeLabel(a);
}

QString videoUrl(const Alarms& a) { return firstUrl(a.avs, "video"); }
QString originalPictureUrl(const Alarms& a) { return firstUrl(a.images, "original"); }
QString thumbnailUrl(const Alarms& a) { return firstUrl(a.images, nullptr); }

QString deviceName(const QString& deviceId) {
  const DeviceInfo* d = infoOf(deviceId);
  if (d && d->info && d->info->base) {
    // The alias can arrive as the text "null", which counts as no alias, just like an empty one.
    const QString alias = d->info->base->aliasName();
    if (!alias.isEmpty() && alias != QLatin1String("null")) return alias;
  }
  return deviceId;
}

QString toCdate(const QDate& date) { return date.toString(QStringLiteral("yyyyMMdd")); }

std::vector<CalendarCell> calendarCells(const QDateTime& now, const QString& selectedDate,
                                        const std::vector<QString>& recordDates) {
  static const char* const kWeekdays[] = {"Mon", "Tue", "Wed", "Thur", "Fri", "Sat", "Sun"};
  const QDate today = now.toLocalTime().date();
  std::vector<CalendarCell> cells;
  // Counting down puts the oldest day first: back = 6 gives the first cell and back = 0 today's,
  // the seventh.
  for (int back = 6; back >= 0; --back) {
    CalendarCell c;
    c.date = today.addDays(-back);
    c.cdate = toCdate(c.date);
    c.today = back == 0;
    // Qt numbers weekdays from 1 for Monday to 7 for Sunday, hence the minus 1.
    c.topLine = c.today ? S::current().common_today() : QString::fromLatin1(kWeekdays[c.date.dayOfWeek() - 1]);
    c.day = QString::number(c.date.day());
    c.selected = selectedDate == c.cdate;
    c.hasRecords = std::find(recordDates.begin(), recordDates.end(), c.cdate) != recordDates.end();
    cells.push_back(c);
  }
  return cells;
}

CalendarHeader calendarHeader(const QString& selectedDate) {
  if (isSameMonthWithin5Days(selectedDate)) return {formatCdateYearMonth(selectedDate).value_or(QString()), {}};
  return {formatCdateYearMonth(selectedDate, -1).value_or(QString()),
          formatCdateYearMonth(selectedDate).value_or(QString())};
}

// An area wider than 16:9 is limited by its height, else by its width. For example 800x600 gives
// an 800x450 box at y = 75, and 2000x900 gives 1600x900 at x = 200. An empty area gives an empty
// box.
QRectF displayBox(const QSizeF& area) {
  const qreal w = area.width(), h = area.height();
  if (w <= 0 || h <= 0) return {};
  QSizeF box = w / h > 16.0 / 9.0 ? QSizeF(h * 16.0 / 9.0, h) : QSizeF(w, w * 9.0 / 16.0);
  return QRectF(QPointF((w - box.width()) / 2, (h - box.height()) / 2), box);
}

}  // namespace alert
