// Which live slot a controller plays: group, slot number and camera. The key is what slots are
// registered and found under; the joined label ("name-slot-id") is only for people, since group
// names may hold "-" themselves.
#pragma once

#include <QString>
#include <tuple>

struct QuadSlotKey {
  QString groupName;
  int no = -1;
  QString deviceId;

  // The registry tag: the name's length first, so no name or id can be mistaken for another.
  QString tag() const {
    return QStringLiteral("%1:%2|%3|%4").arg(groupName.size()).arg(groupName).arg(no).arg(deviceId);
  }
  QString label() const { return groupName + QLatin1Char('-') + QString::number(no) + QLatin1Char('-') + deviceId; }

  // The slot as people count it ("Slot 1" to "Slot 4"), as the group dialog's badges show it.
  static QString title(int no) { return QStringLiteral("Slot %1").arg(no + 1); }

  friend bool operator<(const QuadSlotKey& a, const QuadSlotKey& b) {
    return std::tie(a.groupName, a.no, a.deviceId) < std::tie(b.groupName, b.no, b.deviceId);
  }
  friend bool operator==(const QuadSlotKey& a, const QuadSlotKey& b) {
    return a.groupName == b.groupName && a.no == b.no && a.deviceId == b.deviceId;
  }
};
