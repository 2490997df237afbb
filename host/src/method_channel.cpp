/*
 * Sends method calls over a messenger and answers incoming ones, with StandardMethodCodec turning
 * both into bytes. An outgoing call's reply is decoded and routed to one of the three MethodResult
 * outcomes. An incoming call is decoded and given to the handler with a result object that encodes
 * the answer into the messenger's reply.
 */
#include "nimbra_host/method_channel.h"

namespace nimbra::host {

void MethodResult::Success(const EncodableValue& result) {
  // The Internal method runs only if Claim() allows it, so subclasses need no check of their own.
  if (Claim()) SuccessInternal(result);
}

void MethodResult::Error(const std::string& code, const std::string& message, const EncodableValue& details) {
  if (Claim()) ErrorInternal(code, message, details);
}

void MethodResult::NotImplemented() {
  if (Claim()) NotImplementedInternal();
}

namespace {

// Answers an incoming call through the messenger's reply.
class ReplyMethodResult : public MethodResult {
 public:
  explicit ReplyMethodResult(BinaryReply reply) : reply_(std::move(reply)) {}
  ~ReplyMethodResult() override {
    // Keeps the caller from waiting forever on a dropped call. It has to be in this class's
    // destructor: by the time the base destructor runs, the overrides below can no longer be
    // reached.
    if (!Answered()) Error("no_reply", "the handler dropped the call without answering");
  }

 protected:
  void SuccessInternal(const EncodableValue& result) override {
    Send(StandardMethodCodec::EncodeSuccessEnvelope(result));
  }
  void ErrorInternal(const std::string& code, const std::string& message, const EncodableValue& details) override {
    Send(StandardMethodCodec::EncodeErrorEnvelope(code, message, details));
  }
  void NotImplementedInternal() override {
    // Zero bytes is the wire form of not implemented, as DecodeEnvelope reads it.
    if (reply_) reply_(nullptr, 0);
  }

 private:
  void Send(const std::vector<uint8_t>& bytes) {
    if (reply_) reply_(bytes.data(), bytes.size());
  }
  BinaryReply reply_;
};

}  // namespace

MethodChannel::MethodChannel(BinaryMessenger* messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

void MethodChannel::InvokeMethod(const std::string& method, const EncodableValue& arguments,
                                 std::unique_ptr<MethodResult> result) const {
  auto bytes = StandardMethodCodec::EncodeMethodCall(MethodCall{method, arguments});
  if (!result) {
    messenger_->Send(name_, bytes.data(), bytes.size());
    return;
  }
  // Shared so that the reply lambda can be copied; the result lives as long as the last copy.
  std::shared_ptr<MethodResult> shared(std::move(result));
  messenger_->Send(name_, bytes.data(), bytes.size(), [shared](const uint8_t* reply, size_t size) {
    std::string error;
    auto response = StandardMethodCodec::DecodeEnvelope(reply, size, &error);
    // An empty reply does not land here: it decodes as kNotImplemented. Only malformed bytes
    // become "decode_error".
    if (!response) {
      shared->Error("decode_error", error);
      return;
    }
    switch (response->kind) {
      case MethodResponse::Kind::kSuccess:
        shared->Success(response->result);
        break;
      case MethodResponse::Kind::kError:
        shared->Error(response->error_code, response->error_message, response->error_details);
        break;
      case MethodResponse::Kind::kNotImplemented:
        shared->NotImplemented();
        break;
    }
  });
}

void MethodChannel::SetMethodCallHandler(MethodCallHandler handler) {
  if (!handler) {
    messenger_->SetMessageHandler(name_, nullptr);
    return;
  }
  messenger_->SetMessageHandler(
      name_, [handler = std::move(handler)](const uint8_t* message, size_t size, BinaryReply reply) {
        std::string error;
        auto call = StandardMethodCodec::DecodeMethodCall(message, size, &error);
        if (!call) {
          auto bytes = StandardMethodCodec::EncodeErrorEnvelope("decode_error", error);
          // The handler never sees a call that could not be decoded; the sender gets the reason
          // instead.
          reply(bytes.data(), bytes.size());
          return;
        }
        // The handler owns the result and may keep it to answer later. Destroying it unanswered
        // sends "no_reply".
        handler(*call, std::make_unique<ReplyMethodResult>(std::move(reply)));
      });
}

}  // namespace nimbra::host
