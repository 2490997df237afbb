// The process-wide list of media objects, one per camera id. Append-only: a media object lives
// until the process ends, so a pointer taken from the list stays valid without the lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "device_point.h"

namespace nimbra {

class TextureRegistrar;

class DeviceList {
 public:
  DeviceList() = default;
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;

  // The media object of the id (exact match), appended when there is none; null for an empty id.
  DevicePoint* getOrCreate(const std::string& deviceId);
  // The media object of the id, or null; creates nothing.
  DevicePoint* find(const std::string& deviceId);
  // Every media object, in list order, as it stands now.
  std::vector<DevicePoint*> all();

  // The operations of the method dispatch. An empty id addresses every media object for
  // destroyPlay and stopVideo, and nothing for the others (preparePlay then returns 0).
  int64_t preparePlay(const std::string& deviceId, TextureRegistrar* registrar);
  void destroyPlay(const std::string& deviceId);
  void startVideo(const std::string& deviceId, bool mute);
  void stopVideo(const std::string& deviceId);
  void startAudio(const std::string& deviceId);
  void stopAudio(const std::string& deviceId);
  // The media object's result: negative when the recording failed or recorded nothing.
  int32_t startRecord(const std::string& deviceId, const std::string& folder);
  int32_t stopRecord(const std::string& deviceId);
  void snapshot(const std::string& deviceId, const std::string& folder);

  // Stops every media object's playback, recording and workers for good and waits until their
  // threads have ended; from then on the list is ended: every start (preparePlay, startVideo,
  // startAudio, startRecord) is refused, so no thread begins that the exit would miss; then the GL players go. Run when the process
  // exits: the render threads must be out of the GL driver, and the audio threads out of SDL,
  // before the driver's and the libraries' own exit handlers and destructors tear them down. No
  // time limit: on a busy machine a step can take seconds, and a thread left running through the
  // exit crashes or leaks. Safe beside any other call of the list, from any thread.
  void endAll();

 private:
  // Guards the list only; never held while a media object acts or the device connection
  // library is called, so the library's callback threads are never kept waiting on a play call.
  std::mutex lock_;
  std::vector<std::unique_ptr<DevicePoint>> points_;
  // The same media objects by id: every frame and message of every camera looks its own up, and a
  // big account has thousands of them.
  std::unordered_map<std::string, DevicePoint*> byId_;
  std::atomic<bool> ended_{false};

  // Runs op under the media object's play-control lock unless the list has ended.
  template <typename Op>
  void unlessEnded(DevicePoint* point, Op op);
};

// Created at load time and never destroyed: the device connection library's threads may still
// report frames while the process exits.
DeviceList& deviceList();

// Registers an exit handler that ends every media object's threads (DeviceList::endAll). Exit
// handlers and the destructors of libraries run in the reverse order of their registration, so
// a library loaded later (the GL driver with its compiler, loaded by GLFW and at the first
// context) would tear itself down before this handler runs: called by the plug-in's registration
// alone, after it has loaded the GL driver. Registers the handler once per process.
void endDevicesAtExit();

}  // namespace nimbra
