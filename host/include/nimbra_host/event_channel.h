// Event streams over a binary messenger. The producing side (the plug-in) sets a stream handler;
// the listening side calls Listen and Cancel, which travel as the method calls "listen" and
// "cancel"; events travel as success or error envelopes, an empty message ends the stream.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "nimbra_host/binary_messenger.h"
#include "nimbra_host/standard_codec.h"

namespace nimbra::host {

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void Success(const EncodableValue& event) = 0;
  virtual void Error(const std::string& code, const std::string& message = {},
                     const EncodableValue& details = EncodableValue()) = 0;
  virtual void EndOfStream() = 0;
};

struct StreamHandlerError {
  std::string code;
  std::string message;
  EncodableValue details;
};

class StreamHandler {
 public:
  virtual ~StreamHandler() = default;
  // A listener attaches (a new one replaces the old: OnListen again without OnCancel).
  virtual std::unique_ptr<StreamHandlerError> OnListen(const EncodableValue* arguments,
                                                       std::unique_ptr<EventSink> events) = 0;
  virtual std::unique_ptr<StreamHandlerError> OnCancel(const EncodableValue* arguments) = 0;
};

// A stream handler made of two functions.
class StreamHandlerFunctions : public StreamHandler {
 public:
  using ListenFn = std::function<std::unique_ptr<StreamHandlerError>(const EncodableValue*, std::unique_ptr<EventSink>)>;
  using CancelFn = std::function<std::unique_ptr<StreamHandlerError>(const EncodableValue*)>;
  StreamHandlerFunctions(ListenFn on_listen, CancelFn on_cancel)
      : on_listen_(std::move(on_listen)), on_cancel_(std::move(on_cancel)) {}
  std::unique_ptr<StreamHandlerError> OnListen(const EncodableValue* arguments,
                                               std::unique_ptr<EventSink> events) override {
    return on_listen_ ? on_listen_(arguments, std::move(events)) : nullptr;
  }
  std::unique_ptr<StreamHandlerError> OnCancel(const EncodableValue* arguments) override {
    return on_cancel_ ? on_cancel_(arguments) : nullptr;
  }

 private:
  ListenFn on_listen_;
  CancelFn on_cancel_;
};

class EventChannel {
 public:
  using EventFn = std::function<void(const EncodableValue& event)>;
  using ErrorFn = std::function<void(const std::string& code, const std::string& message, const EncodableValue& details)>;
  using DoneFn = std::function<void()>;

  // The messenger must outlive the channel.
  EventChannel(BinaryMessenger* messenger, std::string name);
  ~EventChannel();
  EventChannel(const EventChannel&) = delete;
  EventChannel& operator=(const EventChannel&) = delete;

  const std::string& name() const { return name_; }

  // Producing side. An empty handler removes it.
  void SetStreamHandler(std::unique_ptr<StreamHandler> handler);

  // Listening side: receive the stream's events (a stream error, or the failure of the listen
  // call itself, goes to on_error). Listening again replaces the callbacks and listens anew.
  void Listen(EventFn on_event, ErrorFn on_error = nullptr, DoneFn on_done = nullptr,
              const EncodableValue& arguments = EncodableValue());
  // Stops receiving and tells the producer.
  void Cancel(const EncodableValue& arguments = EncodableValue());

 private:
  struct State;
  BinaryMessenger* messenger_;
  std::string name_;
  std::shared_ptr<State> state_;
};

}  // namespace nimbra::host
