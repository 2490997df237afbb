// The standard binary message codec and the standard method codec built on it.
//
// Wire form of a value: one type byte, then its payload, little-endian. Sizes (string bytes,
// element counts) take one byte below 254; 254 is followed by a 16-bit size, 255 by a 32-bit
// size. Doubles and the elements of 32/64-bit and float lists start at a multiple of their width,
// counted from the start of the message, with zero padding in front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nimbra_host/encodable_value.h"

namespace nimbra::host {

namespace codec_tag {
inline constexpr uint8_t kNull = 0;
inline constexpr uint8_t kTrue = 1;
inline constexpr uint8_t kFalse = 2;
inline constexpr uint8_t kInt32 = 3;
inline constexpr uint8_t kInt64 = 4;
inline constexpr uint8_t kLargeInt = 5;  // hexadecimal text; read as a string, never written
inline constexpr uint8_t kFloat64 = 6;
inline constexpr uint8_t kString = 7;
inline constexpr uint8_t kUInt8List = 8;
inline constexpr uint8_t kInt32List = 9;
inline constexpr uint8_t kInt64List = 10;
inline constexpr uint8_t kFloat64List = 11;
inline constexpr uint8_t kList = 12;
inline constexpr uint8_t kMap = 13;
inline constexpr uint8_t kFloat32List = 14;
}  // namespace codec_tag

class StandardMessageCodec {
 public:
  static std::vector<uint8_t> EncodeMessage(const EncodableValue& value);
  // Appends one value to a message being built (alignment is relative to out's start).
  static void WriteValue(std::vector<uint8_t>& out, const EncodableValue& value);

  // One whole message: a single value and nothing after it. An empty message decodes as null.
  // Malformed input gives nullopt and, when error is given, the reason.
  static std::optional<EncodableValue> DecodeMessage(const uint8_t* data, size_t size, std::string* error = nullptr);
};

struct MethodCall {
  std::string method;
  EncodableValue arguments;
};

struct MethodResponse {
  enum class Kind { kSuccess, kError, kNotImplemented };
  Kind kind = Kind::kNotImplemented;
  EncodableValue result;        // success
  std::string error_code;       // error
  std::string error_message;    // error (null on the wire reads as "")
  EncodableValue error_details; // error
};

class StandardMethodCodec {
 public:
  static std::vector<uint8_t> EncodeMethodCall(const MethodCall& call);
  static std::optional<MethodCall> DecodeMethodCall(const uint8_t* data, size_t size, std::string* error = nullptr);

  static std::vector<uint8_t> EncodeSuccessEnvelope(const EncodableValue& result = EncodableValue());
  // An empty message is written as null.
  static std::vector<uint8_t> EncodeErrorEnvelope(const std::string& code, const std::string& message = {},
                                                  const EncodableValue& details = EncodableValue());
  // A reply: success or error envelope; an empty reply means nobody implemented the method.
  static std::optional<MethodResponse> DecodeEnvelope(const uint8_t* data, size_t size, std::string* error = nullptr);
};

}  // namespace nimbra::host
