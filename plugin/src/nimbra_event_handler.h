// The stream handler behind each event channel. Events may arise on any thread; they are handed
// to the host's platform thread and given to the listener's sink there, in the order in which
// they arose, one channel independent of the other.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "nimbra_host/event_channel.h"
#include "nimbra_host/plugin_registrar.h"

class NimbraEventHandler : public nimbra::host::StreamHandler {
 public:
  NimbraEventHandler() = default;

  // Where events are delivered; set when the plug-in registers. Detaching drops the listener and
  // any event not yet delivered.
  void attach(nimbra::host::PluginRegistrar* registrar);
  void detach();

  // Any thread. Dropped while nobody listens; nothing is kept for a later listener.
  void SendEvent(const nimbra::host::EncodableMap& event);

  // Platform thread: a new listener replaces the held one; cancel releases it.
  std::unique_ptr<nimbra::host::StreamHandlerError> OnListen(
      const nimbra::host::EncodableValue* arguments, std::unique_ptr<nimbra::host::EventSink> events) override;
  std::unique_ptr<nimbra::host::StreamHandlerError> OnCancel(const nimbra::host::EncodableValue* arguments) override;

  bool hasListener();

 private:
  void deliverLocked();  // platform thread, mutex held

  std::mutex mutex_;
  std::unique_ptr<nimbra::host::EventSink> sink_;
  std::deque<nimbra::host::EncodableValue> pending_;
  bool deliveryPosted_ = false;
  nimbra::host::PluginRegistrar* registrar_ = nullptr;
};

// Process-wide, from load to exit (never destroyed): behind "nimbra_msg_callback" and
// "nimbra_av_callback".
extern NimbraEventHandler& msgEventHandler;
extern NimbraEventHandler& avEventHandler;

inline constexpr int32_t AV_TYPE_AUDIO = 0;
inline constexpr int32_t AV_TYPE_VIDEO = 1;

// One media-arrival notice: {pSN: id, avType: type}; nothing for an empty id.
void sendAvEvent(const std::string& deviceId, int32_t avType);
