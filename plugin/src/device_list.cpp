#include "device_list.h"

#include <cstdlib>
#include <thread>

namespace nimbra {

DeviceList& deviceList() {
  static DeviceList* const list = new DeviceList;
  return *list;
}

// Created at load time, before any library thread can ask for it.
[[maybe_unused]] static DeviceList& loadTimeList = deviceList();

DevicePoint* DeviceList::find(const std::string& deviceId) {
  std::lock_guard<std::mutex> lock(lock_);
  for (auto& point : points_) {
    if (point->deviceId() == deviceId) return point.get();
  }
  return nullptr;
}

DevicePoint* DeviceList::getOrCreate(const std::string& deviceId) {
  if (deviceId.empty()) return nullptr;
  std::lock_guard<std::mutex> lock(lock_);
  for (auto& point : points_) {
    if (point->deviceId() == deviceId) return point.get();
  }
  points_.push_back(std::make_unique<DevicePoint>(deviceId));
  return points_.back().get();
}

std::vector<DevicePoint*> DeviceList::all() {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<DevicePoint*> out;
  out.reserve(points_.size());
  for (auto& point : points_) out.push_back(point.get());
  return out;
}

int64_t DeviceList::preparePlay(const std::string& deviceId, TextureRegistrar* registrar) {
  DevicePoint* point = getOrCreate(deviceId);
  if (!point) return 0;
  const int64_t id = point->preparePlay(registrar);
  return id > 0 ? id : 0;  // a texture the host refused is no texture
}

void DeviceList::destroyPlay(const std::string& deviceId) {
  auto stopOne = [](DevicePoint* point) {
    if (point->videoPlaying) point->video_stop_play();
    point->destroyPlay();
  };
  if (deviceId.empty()) {
    for (DevicePoint* point : all()) stopOne(point);
    return;
  }
  stopOne(getOrCreate(deviceId));
}

void DeviceList::startVideo(const std::string& deviceId, bool mute) {
  if (DevicePoint* point = getOrCreate(deviceId)) point->video_start_play(mute);
}

void DeviceList::stopVideo(const std::string& deviceId) {
  if (deviceId.empty()) {
    for (DevicePoint* point : all()) point->video_stop_play();
    return;
  }
  getOrCreate(deviceId)->video_stop_play();
}

void DeviceList::startAudio(const std::string& deviceId) {
  if (DevicePoint* point = getOrCreate(deviceId)) point->setMute(false);
}

void DeviceList::stopAudio(const std::string& deviceId) {
  if (DevicePoint* point = getOrCreate(deviceId)) point->setMute(true);
}

void DeviceList::startRecord(const std::string& deviceId, const std::string& folder) {
  if (DevicePoint* point = getOrCreate(deviceId)) point->startRecord(folder);
}

void DeviceList::stopRecord(const std::string& deviceId) {
  if (DevicePoint* point = getOrCreate(deviceId)) point->stopRecord();
}

void DeviceList::snapshot(const std::string& deviceId, const std::string& folder) {
  if (DevicePoint* point = getOrCreate(deviceId)) point->snapshot(folder);
}

void DeviceList::endAll() {
  const std::vector<DevicePoint*> points = all();
  for (DevicePoint* point : points) {
    point->stopRecord();  // a recording is finished, never left without its index
    point->videoPlaying = false;
    point->videoWorker.stop();
    point->audioWorker.stop();
  }
  for (DevicePoint* point : points) {
    point->videoWorker.join();
    point->audioWorker.join();
  }
}

void endDevicesAtExit() {
  std::atexit([] { deviceList().endAll(); });
}

}  // namespace nimbra
