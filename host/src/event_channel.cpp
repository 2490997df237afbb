/*
 * Streams events over a named channel, as producer or as listener. A listener sends "listen" and
 * "cancel" as method calls, and the producer's StreamHandler answers them and receives a sink for
 * its events. Events travel as separate messages on the same name, in the envelopes that method
 * replies use, and an empty message ends the stream. Listener callbacks live in a State that only
 * the channel owns; message handlers hold it weakly, so late messages do nothing once the channel
 * is gone.
 */
#include "nimbra_host/event_channel.h"

#include "nimbra_host/method_channel.h"

namespace nimbra::host {

namespace {

class MessengerEventSink : public EventSink {
 public:
  MessengerEventSink(BinaryMessenger* messenger, std::string name) : messenger_(messenger), name_(std::move(name)) {}
  void Success(const EncodableValue& event) override {
    auto bytes = StandardMethodCodec::EncodeSuccessEnvelope(event);
    messenger_->Send(name_, bytes.data(), bytes.size());
  }
  void Error(const std::string& code, const std::string& message, const EncodableValue& details) override {
    auto bytes = StandardMethodCodec::EncodeErrorEnvelope(code, message, details);
    messenger_->Send(name_, bytes.data(), bytes.size());
  }
  // An envelope has at least its kind byte, so size 0 cannot be confused with an event.
  void EndOfStream() override { messenger_->Send(name_, nullptr, 0); }

 private:
  BinaryMessenger* messenger_;
  std::string name_;
};

// A null error means the handler accepted the call.
void ReplyWith(const BinaryReply& reply, const std::unique_ptr<StreamHandlerError>& error) {
  auto bytes = error ? StandardMethodCodec::EncodeErrorEnvelope(error->code, error->message, error->details)
                     : StandardMethodCodec::EncodeSuccessEnvelope();
  reply(bytes.data(), bytes.size());
}

}  // namespace

struct EventChannel::State {
  EventFn on_event;
  ErrorFn on_error;
  DoneFn on_done;
  bool producing = false;
  bool listening = false;
};

EventChannel::EventChannel(BinaryMessenger* messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)), state_(std::make_shared<State>()) {}

EventChannel::~EventChannel() {
  // Skipped for a channel that set no handler, so it does not remove one that another object
  // installed under the same name.
  if (state_->producing || state_->listening) messenger_->SetMessageHandler(name_, nullptr);
}

void EventChannel::SetStreamHandler(std::unique_ptr<StreamHandler> handler) {
  if (!handler) {
    state_->producing = false;
    messenger_->SetMessageHandler(name_, nullptr);
    return;
  }
  state_->producing = true;
  // A lambda that captures a shared_ptr can be copied, which one holding a unique_ptr cannot.
  std::shared_ptr<StreamHandler> shared(std::move(handler));
  // The lambda captures copies rather than this, so it does not depend on the EventChannel staying
  // alive.
  BinaryMessenger* messenger = messenger_;
  std::string name = name_;
  messenger_->SetMessageHandler(
      name_, [shared, messenger, name](const uint8_t* message, size_t size, BinaryReply reply) {
        std::string error;
        auto call = StandardMethodCodec::DecodeMethodCall(message, size, &error);
        if (!call) {
          auto bytes = StandardMethodCodec::EncodeErrorEnvelope("decode_error", error);
          reply(bytes.data(), bytes.size());
          return;
        }
        if (call->method == "listen") {
          ReplyWith(reply, shared->OnListen(&call->arguments, std::make_unique<MessengerEventSink>(messenger, name)));
        } else if (call->method == "cancel") {
          ReplyWith(reply, shared->OnCancel(&call->arguments));
        } else {
          // DecodeEnvelope reads an empty reply as not implemented.
          reply(nullptr, 0);
        }
      });
}

void EventChannel::Listen(EventFn on_event, ErrorFn on_error, DoneFn on_done, const EncodableValue& arguments) {
  state_->on_event = std::move(on_event);
  state_->on_error = std::move(on_error);
  state_->on_done = std::move(on_done);
  state_->listening = true;
  // Set up before "listen" is sent, so an event emitted from within OnListen already finds its
  // handler.
  std::weak_ptr<State> weak = state_;
  messenger_->SetMessageHandler(name_, [weak](const uint8_t* message, size_t size, BinaryReply reply) {
    // Events carry no result, but each message is answered: on the plug-in side the answer is what
    // frees the response handle.
    if (reply) reply(nullptr, 0);
    auto state = weak.lock();
    // Events already queued when Cancel ran are dropped here.
    if (!state || !state->listening) return;
    if (size == 0) {
      if (state->on_done) state->on_done();
      return;
    }
    std::string error;
    auto envelope = StandardMethodCodec::DecodeEnvelope(message, size, &error);
    if (!envelope) {
      if (state->on_error) state->on_error("decode_error", error, EncodableValue());
    } else if (envelope->kind == MethodResponse::Kind::kSuccess) {
      if (state->on_event) state->on_event(envelope->result);
    } else if (state->on_error) {
      state->on_error(envelope->error_code, envelope->error_message, envelope->error_details);
    }
  });
  MethodChannel(messenger_, name_)
      .InvokeMethod("listen", arguments,
                    std::make_unique<MethodResultFunctions>(
                        nullptr,
                        [weak](const std::string& code, const std::string& message, const EncodableValue& details) {
                          auto state = weak.lock();
                          // A refused "listen" reaches the caller through on_error, the same route
                          // as errors in the stream.
                          if (state && state->on_error) state->on_error(code, message, details);
                        },
                        [weak] {
                          auto state = weak.lock();
                          if (state && state->on_error)
                            state->on_error("not_implemented", "no stream handler on this channel", EncodableValue());
                        }));
}

void EventChannel::Cancel(const EncodableValue& arguments) {
  if (!state_->listening) return;
  // Cleared first, so no event is delivered while the cancellation is on its way. The "cancel"
  // call is sent without a result, and its answer is ignored.
  state_->listening = false;
  messenger_->SetMessageHandler(name_, nullptr);
  MethodChannel(messenger_, name_).InvokeMethod("cancel", arguments);
}

}  // namespace nimbra::host
