// The base part of a camera's information record (online state, snapshot, name), or nullptr.
#pragma once

#include "model/device_info.h"

inline const Base* deviceBase(const DeviceInfo* info) {
  return info && info->info && info->info->base ? &*info->info->base : nullptr;
}
