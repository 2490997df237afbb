#include "device_list.h"

#include <cstdlib>
#include <mutex>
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
  const auto it = byId_.find(deviceId);
  return it == byId_.end() ? nullptr : it->second;
}

DevicePoint* DeviceList::getOrCreate(const std::string& deviceId) {
  if (deviceId.empty()) return nullptr;
  std::lock_guard<std::mutex> lock(lock_);
  // An entry left null by a failed creation is found as none and made on the next call.
  DevicePoint*& point = byId_[deviceId];
  if (!point) {
    points_.push_back(std::make_unique<DevicePoint>(deviceId));
    point = points_.back().get();
  }
  return point;
}

std::vector<DevicePoint*> DeviceList::all() {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<DevicePoint*> out;
  out.reserve(points_.size());
  for (auto& point : points_) out.push_back(point.get());
  return out;
}

namespace {

// Runs op on the media object under its play-control lock.
template <typename Op>
auto underControl(DevicePoint* point, Op op) {
  std::lock_guard<std::mutex> lock(point->playControl);
  return op(*point);
}

}  // namespace

// endAll marks the list ended before it takes any media object's play-control lock, and a start
// looks at the mark under that lock: a start either ran before endAll reached its media object,
// which then stops what it started, or finds the list ended.
template <typename Op>
void DeviceList::unlessEnded(DevicePoint* point, Op op) {
  underControl(point, [&](DevicePoint& p) {
    if (!ended_) op(p);
  });
}

int64_t DeviceList::preparePlay(const std::string& deviceId, TextureRegistrar* registrar) {
  DevicePoint* point = getOrCreate(deviceId);
  if (!point) return 0;
  int64_t id = 0;
  unlessEnded(point, [&](DevicePoint& p) { id = p.preparePlay(registrar); });
  return id > 0 ? id : 0;  // a texture the host refused is no texture
}

void DeviceList::destroyPlay(const std::string& deviceId) {
  auto stopOne = [](DevicePoint* point) {
    underControl(point, [](DevicePoint& p) {
      if (p.videoPlaying) p.video_stop_play();
      p.destroyPlay();
    });
  };
  if (deviceId.empty()) {
    for (DevicePoint* point : all()) stopOne(point);
    return;
  }
  stopOne(getOrCreate(deviceId));
}

void DeviceList::startVideo(const std::string& deviceId, bool mute) {
  if (DevicePoint* point = getOrCreate(deviceId))
    unlessEnded(point, [mute](DevicePoint& p) { p.video_start_play(mute); });
}

void DeviceList::stopVideo(const std::string& deviceId) {
  auto stopOne = [](DevicePoint* point) { underControl(point, [](DevicePoint& p) { p.video_stop_play(); }); };
  if (deviceId.empty()) {
    for (DevicePoint* point : all()) stopOne(point);
    return;
  }
  stopOne(getOrCreate(deviceId));
}

void DeviceList::startAudio(const std::string& deviceId) {
  if (DevicePoint* point = getOrCreate(deviceId))
    unlessEnded(point, [](DevicePoint& p) { p.setMute(false); });
}

void DeviceList::stopAudio(const std::string& deviceId) {
  if (DevicePoint* point = getOrCreate(deviceId)) underControl(point, [](DevicePoint& p) { p.setMute(true); });
}

int32_t DeviceList::startRecord(const std::string& deviceId, const std::string& folder) {
  DevicePoint* point = getOrCreate(deviceId);
  if (!point) return 0;
  int32_t rc = QV_CODEC_ERR_STATE;
  unlessEnded(point, [&](DevicePoint& p) { rc = p.startRecord(folder); });
  return rc;
}

int32_t DeviceList::stopRecord(const std::string& deviceId) {
  DevicePoint* point = getOrCreate(deviceId);
  return point ? underControl(point, [](DevicePoint& p) { return p.stopRecord(); }) : 0;
}

void DeviceList::snapshot(const std::string& deviceId, const std::string& folder) {
  if (DevicePoint* point = getOrCreate(deviceId))
    underControl(point, [&folder](DevicePoint& p) { p.snapshot(folder); });
}

void DeviceList::endAll() {
  ended_ = true;
  const std::vector<DevicePoint*> points = all();
  for (DevicePoint* point : points) {
    underControl(point, [](DevicePoint& p) {
      p.stopRecord();  // a recording is finished, never left without its index
      p.videoPlaying = false;
      // Closed for good: a play call that comes later starts no thread the exit would miss.
      p.videoWorker.close();
      p.audioWorker.close();
      p.recordWorker.close();
    });
  }
  // No render thread begins a context from here on; one being made is waited for.
  for (DevicePoint* point : points) point->player.close();
  // No time limit: on a busy machine a step can take seconds, and a thread left running through
  // the exit crashes or leaks inside the GL driver or SDL. Joining is safe beside a play call that
  // joins the same threads.
  for (DevicePoint* point : points) {
    point->videoWorker.join();
    point->audioWorker.join();
    point->recordWorker.join();
  }
  // No render thread is left: the players' windows go before the GL driver's own exit.
  for (DevicePoint* point : points) underControl(point, [](DevicePoint& p) { p.player.destroy(); });
}

void endDevicesAtExit() {
  // Once per process, however often a host registers the plug-in.
  static std::once_flag once;
  std::call_once(once, [] { std::atexit([] { deviceList().endAll(); }); });
}

}  // namespace nimbra
