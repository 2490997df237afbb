/*
 * Turns device records, bindings and connection states into what a card shows and whether a click
 * may select it. The record's fields arrive as text and parts of a record can be absent, so small
 * helpers first reduce them to a number, a null string or nothing, and each rule then decides what
 * a missing value means. The functions keep no state between calls, so the same input gives the
 * same answer, apart from badge texts, which follow the current language.
 */
#include "ui/camera/camera_rules.h"

#include "generated/l10n.h"
#include "model/device_info.h"
#include "model/device_list_beans.h"

namespace camera_rules {
namespace {

// Surrounding blanks are ignored, so " 2 " gives 2.0. Empty or non-numeric text gives nothing
// rather than 0, which lets callers tell an unreadable value from a real zero.
std::optional<double> number(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok) return std::nullopt;
  return v;
}

// Gives a null string when the record lacks the part. Callers test isNull(), so null and empty
// text must not be mixed up here.
QString baseField(const DeviceInfo& info, const char* name) {
  if (!info.info || !info.info->base) return QString();
  return info.info->base->get(name);
}

QString networkField(const DeviceInfo& info, const char* name) {
  if (!info.info || !info.info->networkConfig) return QString();
  return info.info->networkConfig->get(name);
}

// Wider than isBatteryType: types 3 to 6 show a battery, but only 4 and 5 count as connected on
// demand. A missing type has no battery.
bool hasBattery(const DeviceInfo& info) {
  return info.deviceType && *info.deviceType >= 3 && *info.deviceType <= 6;
}

QString icon(const char* name) { return QStringLiteral("images/corvane/") + QLatin1String(name); }

}  // namespace

const ConDevices* findBinding(const std::shared_ptr<std::vector<ConDevices>>& bindings, const QString& deviceId) {
  if (!bindings) return nullptr;
  for (const ConDevices& binding : *bindings) {
    // The pointer leads into the caller's vector: it is good only while that list lives and its
    // elements stay in place. With duplicate ids the first match wins. findInfo works the same
    // way.
    if (binding.deviceId() == deviceId) return &binding;
  }
  return nullptr;
}

const DeviceInfo* findInfo(const std::shared_ptr<std::vector<DeviceInfo>>& infos, const QString& deviceId) {
  if (!infos) return nullptr;
  for (const DeviceInfo& info : *infos) {
    if (info.deviceId == deviceId) return &info;
  }
  return nullptr;
}

bool isBatteryType(std::optional<qint64> deviceType) {
  return deviceType && (*deviceType == 4 || *deviceType == 5);
}

bool canSelect(const DeviceInfo& info, const ConDevices* binding, std::optional<int> state) {
  // A missing or unreadable status compares unequal to 2.0, so such a camera cannot be selected.
  if (number(baseField(info, "onlineStatus")) != 2.0) return false;
  if (!binding || binding->conStatus() != 1) return false;
  std::optional<qint64> type = info.deviceType;
  // The device record's own type comes first; the binding's type is used only when the record has
  // none.
  if (!type) type = binding->deviceType();
  return isBatteryType(type) || state == kStateConnected;
}

Badge badge(const DeviceInfo& info, const ConDevices* binding, std::optional<int> state) {
  // The order of the tests is the priority: a deleted binding hides the online status, and an
  // offline camera is not shown as connecting even if its last state was something else.
  if (binding && binding->conType() == 1 && (binding->conStatus() == 0 || binding->conStatus() == 2)) {
    return Badge::Deleted;
  }
  if (number(baseField(info, "onlineStatus")) == 1.0) return Badge::Offline;
  // A battery camera connects on demand, so it counts as online without a connection. Other
  // cameras have to reach kStateConnected first; one that has reported no state shows as
  // connecting.
  if (state != kStateConnected && !(binding && isBatteryType(binding->deviceType()))) return Badge::Connecting;
  return Badge::Online;
}

QString badgeText(Badge b) {
  const S& s = S::current();
  switch (b) {
    case Badge::Deleted: return s.common_deleted();
    case Badge::Offline: return s.home_offline();
    case Badge::Connecting: return s.home_connecting();
    case Badge::Online: return s.home_online();
  }
  return QString();
}

QColor badgeColor(Badge b) {
  switch (b) {
    case Badge::Deleted:
    // The colours are written as 0xAARRGGBB; the leading CC is an alpha of 204 out of 255, or 80
    // percent.
    case Badge::Offline: return QColor::fromRgba(0xCC95A5AD);
    case Badge::Connecting: return QColor::fromRgba(0xCCFFB74D);
    case Badge::Online: return QColor::fromRgba(0xCC2979FF);
  }
  return QColor();
}

QString signalIcon(const DeviceInfo& info) {
  if (baseField(info, "onlineStatus") != QLatin1String("2")) return icon("ic_wifi_signal_offline.png");
  const QString link = networkField(info, "netLinkType").toLower();
  if (link == QLatin1String("wifi")) {
    if (networkField(info, "wifiRssi") == QLatin1String("0")) return QString();
    const QString text = networkField(info, "wifiSignal");
    // A null strength counts as 0 and gives the lowest icon, while text that is no number gives no
    // icon. The limits below are inclusive: 75 gives icon 3, 74 gives icon 2.
    const std::optional<double> signal = text.isNull() ? std::optional<double>(0) : number(text);
    if (!signal) return QString();
    if (*signal >= 75) return icon("ic_wifi_signal_3.png");
    if (*signal >= 50) return icon("ic_wifi_signal_2.png");
    if (*signal >= 25) return icon("ic_wifi_signal_1.png");
    if (*signal >= 0) return icon("ic_wifi_signal_0.png");
    return QString();
  }
  if (link == QLatin1String("eth")) return icon("ic_cable_signal_1.png");
  if (link == QLatin1String("cellular")) {
    const QString level = networkField(info, "cellularSignal");
    // The level's text becomes part of the file name, so only the five listed values are let
    // through.
    static const QStringList levels = {"0", "1", "2", "3", "4"};
    if (levels.contains(level)) return icon("ic_4g_signal_list_") + level + QStringLiteral(".png");
  }
  return QString();
}

QString batteryIcon(const DeviceInfo& info) {
  if (!hasBattery(info) || info.isCharging()) return QString();
  const QString text = baseField(info, "batteryCapacity");
  const std::optional<double> level = text.isNull() ? std::optional<double>(0) : number(text);
  if (!level) return QString();
  // These limits are exclusive, unlike the signal ones: 91 gives icon 5 and 90 gives icon 4. A
  // null capacity counts as 0 and ends at icon 1.
  if (*level > 90) return icon("ic_battery_5.png");
  if (*level > 70) return icon("ic_battery_4.png");
  if (*level > 40) return icon("ic_battery_3.png");
  if (*level > 20) return icon("ic_battery_2.png");
  return icon("ic_battery_1.png");
}

QString chargingAnimation(const DeviceInfo& info) {
  if (!hasBattery(info) || !info.isCharging()) return QString();
  return baseField(info, "batteryCapacity") == QLatin1String("100") ? icon("charging_full_list.json")
                                                                   : icon("charging_list.json");
}

QString shortageIcon(const DeviceInfo& info) {
  return info.isFoodShortage() ? icon("ic_shortage_yellow.png") : QString();
}

QString cardName(const DeviceInfo& info, const ConDevices* binding) {
  if (binding && !binding->aliasName().isNull()) return binding->aliasName();
  return info.deviceId;
}

QString recordClockText(qint64 ticks) {
  auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  // 3661 ticks give "01:01:01". The two digits are a minimum width, so 360000 ticks give
  // "100:00:00".
  return two(ticks / 3600) + QLatin1Char(':') + two((ticks / 60) % 60) + QLatin1Char(':') + two(ticks % 60);
}

QRect videoBox(int w, int h) {
  int bw = w;
  int bh = qRound(w * 9.0 / 16.0);
  // The box first takes the full width: 800 by 600 gives 800 by 450, placed 75 down. An area wider
  // than 16:9 goes by its height instead: 1000 by 450 gives 800 by 450, placed 100 in. The test
  // for h keeps the division from a zero height.
  if (h > 0 && double(w) / h > 16.0 / 9.0) {
    bh = h;
    bw = qRound(h * 16.0 / 9.0);
  }
  return QRect((w - bw) / 2, (h - bh) / 2, bw, bh);
}

}  // namespace camera_rules
