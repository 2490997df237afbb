// The camera tab's pure rules: which card click selects, what a card's badge and icons show, the
// recording clock text and the 16:9 video box. No state, no I/O.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class ConDevices;
class DeviceInfo;

namespace camera_rules {

inline constexpr int kStateConnected = 10;

const ConDevices* findBinding(const std::shared_ptr<std::vector<ConDevices>>& bindings, const QString& deviceId);
const DeviceInfo* findInfo(const std::shared_ptr<std::vector<DeviceInfo>>& infos, const QString& deviceId);

bool isBatteryType(std::optional<qint64> deviceType);  // 4 or 5: connected on demand

// A card click selects the camera only when it is online in the cloud, its binding is active and
// it is either a battery camera or connected.
bool canSelect(const DeviceInfo& info, const ConDevices* binding, std::optional<int> state);

enum class Badge { Deleted, Offline, Connecting, Online };
Badge badge(const DeviceInfo& info, const ConDevices* binding, std::optional<int> state);
QString badgeText(Badge badge);
QColor badgeColor(Badge badge);

// Icon paths below images/corvane/ ("" = no icon).
QString signalIcon(const DeviceInfo& info);
QString batteryIcon(const DeviceInfo& info);
QString chargingAnimation(const DeviceInfo& info);
QString shortageIcon(const DeviceInfo& info);

// The card's name: the binding's alias, else the id.
QString cardName(const DeviceInfo& info, const ConDevices* binding);

// The recording clock after n ticks of one second: "HH:MM:SS" (hours may pass 99).
QString recordClockText(qint64 ticks);

// The 16:9 box for the video in an area of w by h, centred.
QRect videoBox(int w, int h);

}  // namespace camera_rules
