// Binary messages on named channels; method and event channels are built on it. One side is the
// plug-in (over the flat C messenger), the other the client application (over the engine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace nimbra::host {

// A reply; (nullptr, 0) means nobody handled the message.
using BinaryReply = std::function<void(const uint8_t* reply, size_t reply_size)>;
// A handler answers each message exactly once through its reply, now or later, from any thread.
using BinaryMessageHandler = std::function<void(const uint8_t* message, size_t message_size, BinaryReply reply)>;

class BinaryMessenger {
 public:
  virtual ~BinaryMessenger() = default;
  virtual void Send(const std::string& channel, const uint8_t* message, size_t message_size,
                    BinaryReply reply = nullptr) const = 0;
  // An empty handler removes the channel's handler.
  virtual void SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) = 0;
};

}  // namespace nimbra::host
