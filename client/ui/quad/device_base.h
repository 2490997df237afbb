// The base part of a camera's information record (online state, snapshot, name), or nullptr.
#pragma once

#include "model/device_info.h"

inline const Base* deviceBase(const DeviceInfo* info) {
  return info && info->info && info->info->base ? &*info->info->base : nullptr;
}

// The camera's name on the quad screen: its alias, else its device id.
inline QString quadCameraName(const DeviceInfo* info, const QString& deviceId) {
  const Base* base = deviceBase(info);
  const QString alias = base ? base->aliasName() : QString();
  return alias.isEmpty() ? deviceId : alias;
}
