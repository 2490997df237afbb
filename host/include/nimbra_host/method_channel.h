// Method calls with asynchronous results over a binary messenger, in the standard method codec.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "nimbra_host/binary_messenger.h"
#include "nimbra_host/standard_codec.h"

namespace nimbra::host {

// The answer to one method call. The first answer counts; later ones are ignored. A result that
// is dropped unanswered answers with the error "no_reply" so the caller never waits forever.
class MethodResult {
 public:
  virtual ~MethodResult() = default;
  void Success(const EncodableValue& result = EncodableValue());
  void Error(const std::string& code, const std::string& message = {}, const EncodableValue& details = EncodableValue());
  void NotImplemented();

 protected:
  virtual void SuccessInternal(const EncodableValue& result) = 0;
  virtual void ErrorInternal(const std::string& code, const std::string& message, const EncodableValue& details) = 0;
  virtual void NotImplementedInternal() = 0;
  bool Answered() const { return answered_.load(); }

 private:
  bool Claim() { return !answered_.exchange(true); }
  std::atomic<bool> answered_{false};
};

// A result made of three functions; any may be empty.
class MethodResultFunctions : public MethodResult {
 public:
  using SuccessFn = std::function<void(const EncodableValue& result)>;
  using ErrorFn = std::function<void(const std::string& code, const std::string& message, const EncodableValue& details)>;
  using NotImplementedFn = std::function<void()>;
  MethodResultFunctions(SuccessFn on_success, ErrorFn on_error, NotImplementedFn on_not_implemented)
      : on_success_(std::move(on_success)), on_error_(std::move(on_error)),
        on_not_implemented_(std::move(on_not_implemented)) {}

 protected:
  void SuccessInternal(const EncodableValue& result) override {
    if (on_success_) on_success_(result);
  }
  void ErrorInternal(const std::string& code, const std::string& message, const EncodableValue& details) override {
    if (on_error_) on_error_(code, message, details);
  }
  void NotImplementedInternal() override {
    if (on_not_implemented_) on_not_implemented_();
  }

 private:
  SuccessFn on_success_;
  ErrorFn on_error_;
  NotImplementedFn on_not_implemented_;
};

using MethodCallHandler = std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;

class MethodChannel {
 public:
  // The messenger must outlive the channel.
  MethodChannel(BinaryMessenger* messenger, std::string name);
  ~MethodChannel() = default;
  MethodChannel(const MethodChannel&) = delete;
  MethodChannel& operator=(const MethodChannel&) = delete;

  const std::string& name() const { return name_; }

  // Calls the other side's handler; result (may be null) gets its answer, or "decode_error"
  // when the answer cannot be read.
  void InvokeMethod(const std::string& method, const EncodableValue& arguments = EncodableValue(),
                    std::unique_ptr<MethodResult> result = nullptr) const;

  // Handles calls from the other side; an empty handler removes it. Calls that cannot be decoded
  // are answered with the error "decode_error".
  void SetMethodCallHandler(MethodCallHandler handler);

 private:
  BinaryMessenger* messenger_;
  std::string name_;
};

}  // namespace nimbra::host
