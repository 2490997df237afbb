/*
 * Converts dynamic values, method calls and reply envelopes to and from a tagged binary format.
 * Encoding appends to one byte vector through WriteValue, which recurses into lists and maps.
 * Decoding runs a Reader over the input; it checks lengths before reading and keeps the first
 * error with its byte position. Padding is counted from the start of the message, so both sides
 * must begin at the same byte, including an envelope's leading kind byte. Each decoder demands
 * that the input is used up exactly and otherwise returns nullopt with a reason.
 */
#include "nimbra_host/standard_codec.h"

#include <cstring>
#include <type_traits>

namespace nimbra::host {
namespace {

// Deep enough for any real message, shallow enough that hostile nesting cannot exhaust the stack.
constexpr int kMaxDepth = 128;

template <typename T>
void PutScalar(std::vector<uint8_t>& out, T v) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));  // the host is little-endian, like the wire
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Sizes below 254 take one byte; 254 and 255 are markers for a 16-bit or 32-bit size that follows.
// So 253 is written as FD, 254 as FE FE 00, and 70000 as FF 70 11 01 00.
void PutSize(std::vector<uint8_t>& out, size_t size) {
  if (size < 254) {
    out.push_back(static_cast<uint8_t>(size));
  } else if (size <= 0xffff) {
    out.push_back(254);
    PutScalar<uint16_t>(out, static_cast<uint16_t>(size));
  } else {
    out.push_back(255);
    PutScalar<uint32_t>(out, static_cast<uint32_t>(size));
  }
}

// Pads relative to the start of out, so out must hold the message from its first byte. A double in
// a success envelope has its kind at byte 0 and tag at byte 1, then six zeros, and the number
// starts at byte 8.
void PutAlignment(std::vector<uint8_t>& out, size_t alignment) {
  while (out.size() % alignment != 0) out.push_back(0);
}

// Padding goes between the size and the elements, and is written for an empty list too, because
// the reader skips it before looking at the count. Three int32_t values in a fresh buffer take
// tag, size, two zeros and 12 bytes, 16 in all.
template <typename T>
void PutTypedList(std::vector<uint8_t>& out, uint8_t tag, const std::vector<T>& list) {
  out.push_back(tag);
  PutSize(out, list.size());
  if constexpr (sizeof(T) > 1) PutAlignment(out, sizeof(T));
  for (T v : list) PutScalar<T>(out, v);
}

// Cursor over borrowed bytes. pos_ never passes size_, because every read checks Remaining()
// before moving; that is also why the subtraction in Remaining() cannot wrap.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  bool AtEnd() const { return pos_ == size_; }
  size_t Remaining() const { return size_ - pos_; }

  // Keeps only the first failure, which is nearest the cause. It returns false so that callers can
  // report and leave in one statement.
  bool Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why) + " at byte " + std::to_string(pos_);
    return false;
  }

  bool Byte(uint8_t& v) {
    if (Remaining() < 1) return Fail("truncated message");
    v = data_[pos_++];
    return true;
  }

  template <typename T>
  bool Scalar(T& v) {
    if (Remaining() < sizeof(T)) return Fail("truncated message");
    // Copied with memcpy because the caller's buffer may sit at any address, even where the offset
    // within the message is aligned.
    std::memcpy(&v, data_ + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }

  // Reads the three forms PutSize writes. The result is only a claim by the sender: callers must
  // compare it with Remaining() before using it. A longer form than needed is accepted, so FE 05
  // 00 reads as 5.
  bool Size(size_t& size) {
    uint8_t first;
    if (!Byte(first)) return false;
    if (first < 254) {
      size = first;
    } else if (first == 254) {
      uint16_t v;
      if (!Scalar(v)) return false;
      size = v;
    } else {
      uint32_t v;
      if (!Scalar(v)) return false;
      size = v;
    }
    return true;
  }

  // Skips padding without looking at its content. At position 10 with alignment 8, mod is 2 and
  // pad is 6, so reading goes on at 16.
  bool Align(size_t alignment) {
    size_t mod = pos_ % alignment;
    if (mod == 0) return true;
    size_t pad = alignment - mod;
    if (Remaining() < pad) return Fail("truncated message");
    pos_ += pad;
    return true;
  }

  bool Bytes(size_t count, const uint8_t*& start) {
    if (Remaining() < count) return Fail("size beyond the end of the message");
    // Points into the input without copying, so it is valid only as long as the caller's buffer.
    start = data_ + pos_;
    pos_ += count;
    return true;
  }

  template <typename T>
  bool TypedList(EncodableValue& out) {
    size_t count;
    if (!Size(count)) return false;
    if constexpr (sizeof(T) > 1) {
      if (!Align(sizeof(T))) return false;
    }
    // Dividing avoids the overflow that count * sizeof(T) could hit. With 11 bytes left and
    // int32_t elements, 11 / 4 is 2, so a count of 3 is refused before the vector is allocated.
    if (count > Remaining() / sizeof(T)) return Fail("size beyond the end of the message");
    std::vector<T> list(count);
    if (count) std::memcpy(list.data(), data_ + pos_, count * sizeof(T));
    pos_ += count * sizeof(T);
    out = std::move(list);
    return true;
  }

  // Reads one value and, for lists and maps, calls itself for each child with depth + 1. out is
  // assigned only after the whole value has been read.
  bool Value(EncodableValue& out, int depth) {
    // The outermost value has depth 0, so depths 0 to 128 pass and the next level fails.
    if (depth > kMaxDepth) return Fail("values nested too deeply");
    uint8_t tag;
    if (!Byte(tag)) return false;
    switch (tag) {
      case codec_tag::kNull:
        out = std::monostate{};
        return true;
      case codec_tag::kTrue:
        out = true;
        return true;
      case codec_tag::kFalse:
        out = false;
        return true;
      case codec_tag::kInt32: {
        int32_t v;
        if (!Scalar(v)) return false;
        out = v;
        return true;
      }
      case codec_tag::kInt64: {
        int64_t v;
        if (!Scalar(v)) return false;
        out = v;
        return true;
      }
      case codec_tag::kFloat64: {
        double v;
        if (!Align(8) || !Scalar(v)) return false;
        out = v;
        return true;
      }
      // Large integers are kept as their text. Encoding such a value again writes it with the
      // string tag, so the distinction is lost.
      case codec_tag::kLargeInt:
      case codec_tag::kString: {
        size_t len;
        const uint8_t* start;
        if (!Size(len) || !Bytes(len, start)) return false;
        out = std::string(reinterpret_cast<const char*>(start), len);
        return true;
      }
      case codec_tag::kUInt8List:
        return TypedList<uint8_t>(out);
      case codec_tag::kInt32List:
        return TypedList<int32_t>(out);
      case codec_tag::kInt64List:
        return TypedList<int64_t>(out);
      case codec_tag::kFloat64List:
        return TypedList<double>(out);
      case codec_tag::kFloat32List:
        return TypedList<float>(out);
      case codec_tag::kList: {
        size_t count;
        if (!Size(count)) return false;
        // Every element takes at least its tag byte: refuse counts the message cannot hold
        // before allocating anything for them.
        if (count > Remaining()) return Fail("size beyond the end of the message");
        EncodableList list;
        list.reserve(count);
        for (size_t i = 0; i < count; ++i) {
          // The element is added first and then filled in place, which saves a temporary for each
          // one.
          list.emplace_back();
          if (!Value(list.back(), depth + 1)) return false;
        }
        out = std::move(list);
        return true;
      }
      case codec_tag::kMap: {
        size_t count;
        if (!Size(count)) return false;
        // An entry needs at least a key tag and a value tag, so the count can be at most half of
        // the bytes left.
        if (count > Remaining() / 2) return Fail("size beyond the end of the message");
        EncodableMap map;
        for (size_t i = 0; i < count; ++i) {
          EncodableValue key, value;
          if (!Value(key, depth + 1) || !Value(value, depth + 1)) return false;
          // If a key appears twice, the later value wins.
          map.insert_or_assign(std::move(key), std::move(value));
        }
        out = std::move(map);
        return true;
      }
      default:
        // Steps back over the tag so that the error gives its position, not that of the byte after
        // it.
        --pos_;
        return Fail("unknown type tag " + std::to_string(tag));
    }
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  std::string error_;
};

void SetError(std::string* error, const std::string& why) {
  if (error) *error = why;
}

}  // namespace

// Chooses the tag from the exact C++ type held, so an int32_t and an int64_t of equal value are
// written differently. A new alternative in the variant needs a branch here and a case in
// Reader::Value; without the branch it would compile and write nothing.
void StandardMessageCodec::WriteValue(std::vector<uint8_t>& out, const EncodableValue& value) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out.push_back(codec_tag::kNull);
        } else if constexpr (std::is_same_v<T, bool>) {
          out.push_back(v ? codec_tag::kTrue : codec_tag::kFalse);
        } else if constexpr (std::is_same_v<T, int32_t>) {
          out.push_back(codec_tag::kInt32);
          PutScalar<int32_t>(out, v);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          out.push_back(codec_tag::kInt64);
          PutScalar<int64_t>(out, v);
        } else if constexpr (std::is_same_v<T, double>) {
          out.push_back(codec_tag::kFloat64);
          // The tag comes first and the padding after it, the order in which the reader consumes
          // them.
          PutAlignment(out, 8);
          PutScalar<double>(out, v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          out.push_back(codec_tag::kString);
          PutSize(out, v.size());
          out.insert(out.end(), v.begin(), v.end());
        } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
          PutTypedList(out, codec_tag::kUInt8List, v);
        } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
          PutTypedList(out, codec_tag::kInt32List, v);
        } else if constexpr (std::is_same_v<T, std::vector<int64_t>>) {
          PutTypedList(out, codec_tag::kInt64List, v);
        } else if constexpr (std::is_same_v<T, std::vector<double>>) {
          PutTypedList(out, codec_tag::kFloat64List, v);
        } else if constexpr (std::is_same_v<T, std::vector<float>>) {
          PutTypedList(out, codec_tag::kFloat32List, v);
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          out.push_back(codec_tag::kList);
          PutSize(out, v.size());
          for (const auto& item : v) WriteValue(out, item);
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          out.push_back(codec_tag::kMap);
          // The reader expects the number of entries, not of values: a map of two pairs writes 2
          // and then four values.
          PutSize(out, v.size());
          for (const auto& [key, item] : v) {
            WriteValue(out, key);
            WriteValue(out, item);
          }
        }
      },
      static_cast<const EncodableVariant&>(value));
}

std::vector<uint8_t> StandardMessageCodec::EncodeMessage(const EncodableValue& value) {
  std::vector<uint8_t> out;
  WriteValue(out, value);
  return out;
}

std::optional<EncodableValue> StandardMessageCodec::DecodeMessage(const uint8_t* data, size_t size,
                                                                  std::string* error) {
  // An empty message stands for null, so data may be a null pointer here.
  if (size == 0) return EncodableValue();
  Reader reader(data, size);
  EncodableValue value;
  if (!reader.Value(value, 0)) {
    SetError(error, reader.Error());
    return std::nullopt;
  }
  // Leftover bytes suggest that sender and receiver disagree about the layout, so the value is
  // rejected rather than returned.
  if (!reader.AtEnd()) {
    SetError(error, "trailing bytes after the value");
    return std::nullopt;
  }
  return value;
}

std::vector<uint8_t> StandardMethodCodec::EncodeMethodCall(const MethodCall& call) {
  std::vector<uint8_t> out;
  // Name and arguments share one buffer, so the name's length shifts the padding. "listen" fills
  // bytes 0 to 7; a double argument then has its tag at 8, seven zeros, and its number at 16.
  StandardMessageCodec::WriteValue(out, EncodableValue(call.method));
  StandardMessageCodec::WriteValue(out, call.arguments);
  return out;
}

std::optional<MethodCall> StandardMethodCodec::DecodeMethodCall(const uint8_t* data, size_t size,
                                                                std::string* error) {
  Reader reader(data, size);
  EncodableValue name;
  MethodCall call;
  // One reader handles both values, so the arguments start where the name ended. Empty input fails
  // here as truncated, unlike in DecodeMessage.
  if (!reader.Value(name, 0) || !reader.Value(call.arguments, 0)) {
    SetError(error, reader.Error());
    return std::nullopt;
  }
  if (!reader.AtEnd()) {
    SetError(error, "trailing bytes after the method call");
    return std::nullopt;
  }
  // Any value type can be decoded in the name's place, so the type is checked before use.
  const auto* text = name.Get<std::string>();
  if (!text) {
    SetError(error, "method name is not a string");
    return std::nullopt;
  }
  call.method = *text;
  return call;
}

std::vector<uint8_t> StandardMethodCodec::EncodeSuccessEnvelope(const EncodableValue& result) {
  // Kind byte 0 marks success. Being always present, it leaves the empty reply free to mean not
  // implemented.
  std::vector<uint8_t> out{0};
  StandardMessageCodec::WriteValue(out, result);
  return out;
}

std::vector<uint8_t> StandardMethodCodec::EncodeErrorEnvelope(const std::string& code, const std::string& message,
                                                              const EncodableValue& details) {
  std::vector<uint8_t> out{1};
  StandardMessageCodec::WriteValue(out, EncodableValue(code));
  // An empty message is written as null, which DecodeEnvelope accepts and leaves error_message
  // untouched.
  StandardMessageCodec::WriteValue(out, message.empty() ? EncodableValue() : EncodableValue(message));
  StandardMessageCodec::WriteValue(out, details);
  return out;
}

// Splits on the kind byte: 0 is followed by one result value, 1 by code, message, details and an
// optional trace. Other kinds are refused. The final check for trailing bytes covers both forms.
std::optional<MethodResponse> StandardMethodCodec::DecodeEnvelope(const uint8_t* data, size_t size,
                                                                  std::string* error) {
  MethodResponse response;
  if (size == 0) {
    response.kind = MethodResponse::Kind::kNotImplemented;
    return response;
  }
  Reader reader(data, size);
  uint8_t kind;
  // The return value can be ignored, since size is known to be at least 1.
  reader.Byte(kind);
  if (kind == 0) {
    response.kind = MethodResponse::Kind::kSuccess;
    if (!reader.Value(response.result, 0)) {
      SetError(error, reader.Error());
      return std::nullopt;
    }
  } else if (kind == 1) {
    response.kind = MethodResponse::Kind::kError;
    EncodableValue code, message;
    if (!reader.Value(code, 0) || !reader.Value(message, 0) || !reader.Value(response.error_details, 0)) {
      SetError(error, reader.Error());
      return std::nullopt;
    }
    // Some senders append a stack trace as a fourth value.
    if (!reader.AtEnd()) {
      EncodableValue trace;
      if (!reader.Value(trace, 0)) {
        SetError(error, reader.Error());
        return std::nullopt;
      }
      // The trace is checked for type and then discarded; MethodResponse is not given it.
      if (!trace.IsNull() && !trace.Get<std::string>()) {
        SetError(error, "error stack trace is not a string");
        return std::nullopt;
      }
    }
    const auto* code_text = code.Get<std::string>();
    const auto* message_text = message.Get<std::string>();
    // The code is required as a string, while the message may also be null.
    if (!code_text || (!message.IsNull() && !message_text)) {
      SetError(error, "error envelope code or message is not a string");
      return std::nullopt;
    }
    response.error_code = *code_text;
    if (message_text) response.error_message = *message_text;
  } else {
    SetError(error, "unknown envelope kind " + std::to_string(kind));
    return std::nullopt;
  }
  if (!reader.AtEnd()) {
    SetError(error, "trailing bytes after the envelope");
    return std::nullopt;
  }
  return response;
}

}  // namespace nimbra::host
