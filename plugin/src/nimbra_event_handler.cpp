#include "nimbra_event_handler.h"

using nimbra::host::EncodableMap;
using nimbra::host::EncodableValue;
using nimbra::host::EventSink;
using nimbra::host::StreamHandlerError;

// Never destroyed: the device connection library's threads may still report while the process
// exits, and must not find a destroyed mutex.
NimbraEventHandler& msgEventHandler = *new NimbraEventHandler;
NimbraEventHandler& avEventHandler = *new NimbraEventHandler;

void NimbraEventHandler::attach(nimbra::host::PluginRegistrar* registrar) {
  std::lock_guard lock(mutex_);
  registrar_ = registrar;
}

void NimbraEventHandler::detach() {
  std::lock_guard lock(mutex_);
  registrar_ = nullptr;
  sink_.reset();
  pending_.clear();
}

void NimbraEventHandler::SendEvent(const EncodableMap& event) {
  std::lock_guard lock(mutex_);
  // An event that arises while nobody listens is gone for good, even if a listener comes later.
  if (!sink_ || !registrar_) return;
  pending_.emplace_back(event);
  if (registrar_->RunsTasksOnCurrentThread()) {
    // Arose on the platform thread (a status reported inside a method call): deliver now, after
    // whatever of this channel is still waiting.
    deliverLocked();
    return;
  }
  if (deliveryPosted_) return;
  deliveryPosted_ = registrar_->PostTask([this] {
    std::lock_guard task_lock(mutex_);
    deliveryPosted_ = false;
    deliverLocked();
  });
  if (!deliveryPosted_) pending_.clear();  // the host is shutting down
}

void NimbraEventHandler::deliverLocked() {
  while (!pending_.empty()) {
    EncodableValue event = std::move(pending_.front());
    pending_.pop_front();
    if (sink_) sink_->Success(event);
  }
}

std::unique_ptr<StreamHandlerError> NimbraEventHandler::OnListen(const EncodableValue*, std::unique_ptr<EventSink> events) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(events);
  return nullptr;
}

std::unique_ptr<StreamHandlerError> NimbraEventHandler::OnCancel(const EncodableValue*) {
  std::lock_guard lock(mutex_);
  sink_.reset();
  return nullptr;
}

bool NimbraEventHandler::hasListener() {
  std::lock_guard lock(mutex_);
  return sink_ != nullptr;
}

void sendAvEvent(const std::string& deviceId, int32_t avType) {
  if (deviceId.empty()) return;
  avEventHandler.SendEvent(EncodableMap{{EncodableValue("pSN"), EncodableValue(deviceId)},
                                        {EncodableValue("avType"), EncodableValue(avType)}});
}
