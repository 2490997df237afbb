// The standard codec against byte strings written out by hand, and malformed input.
#include <gtest/gtest.h>

#include <cstring>

#include "nimbra_host/standard_codec.h"

using namespace nimbra::host;
using Bytes = std::vector<uint8_t>;

namespace {

// Takes head by value, so the caller's prefix stays unchanged while the copy grows and is
// returned.
Bytes Concat(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// On failure this records the decoder's error text and goes on with a null value, so the loops
// below can move on to their next row instead of reading an empty optional.
EncodableValue Decoded(const Bytes& bytes) {
  std::string error;
  auto value = StandardMessageCodec::DecodeMessage(bytes.data(), bytes.size(), &error);
  EXPECT_TRUE(value.has_value()) << error;
  return value.value_or(EncodableValue());
}

struct KnownAnswer {
  const char* what;
  EncodableValue value;
  Bytes bytes;
};

}  // namespace

// Each row is checked in both directions, so its bytes must be exactly what the encoder writes,
// zero padding and shortest size prefix included, and not just something the decoder accepts.
TEST(StandardCodec, KnownAnswersEveryType) {
  // A value is a one-byte tag, then its payload with the low byte first: int32 -2 is 0xfffffffe,
  // hence fe ff ff ff. Payloads of 8-byte numbers start at a multiple of 8, so a lone float64 has
  // seven zeros after its tag. In typed lists the padding follows the count: the int32 list has
  // tag and count at offsets 0 and 1, two zeros, then its elements from offset 4.
  const std::vector<KnownAnswer> cases = {
      {"null", EncodableValue(), {0x00}},
      {"true", EncodableValue(true), {0x01}},
      {"false", EncodableValue(false), {0x02}},
      {"int32", EncodableValue(int32_t{1}), {0x03, 0x01, 0x00, 0x00, 0x00}},
      {"int32 negative", EncodableValue(int32_t{-2}), {0x03, 0xfe, 0xff, 0xff, 0xff}},
      {"int64", EncodableValue(int64_t{0x0102030405060708}), {0x04, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
      {"float64 padded to 8", EncodableValue(1.0),
       {0x06, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf0, 0x3f}},
      {"string", EncodableValue("hello"), {0x07, 0x05, 'h', 'e', 'l', 'l', 'o'}},
      {"string utf-8", EncodableValue("\xc3\xa9"), {0x07, 0x02, 0xc3, 0xa9}},
      {"empty string", EncodableValue(""), {0x07, 0x00}},
      {"uint8 list", EncodableValue(std::vector<uint8_t>{1, 2, 3}), {0x08, 0x03, 0x01, 0x02, 0x03}},
      {"int32 list", EncodableValue(std::vector<int32_t>{1, -1}),
       {0x09, 0x02, 0, 0, 0x01, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff}},
      {"int64 list", EncodableValue(std::vector<int64_t>{1}),
       {0x0a, 0x01, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0}},
      {"float64 list", EncodableValue(std::vector<double>{1.0}),
       {0x0b, 0x01, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf0, 0x3f}},
      {"float32 list", EncodableValue(std::vector<float>{1.0f}), {0x0e, 0x01, 0, 0, 0x00, 0x00, 0x80, 0x3f}},
      {"empty float64 list still aligned", EncodableValue(std::vector<double>{}), {0x0b, 0x00, 0, 0, 0, 0, 0, 0}},
      {"list", EncodableValue(EncodableList{int32_t{1}, "a"}),
       {0x0c, 0x02, 0x03, 0x01, 0x00, 0x00, 0x00, 0x07, 0x01, 'a'}},
      {"map", EncodableValue(EncodableMap{{"pSN", "C1"}, {"avType", int32_t{1}}}),
       // keys in the map's order: "avType" < "pSN"
       {0x0d, 0x02, 0x07, 0x06, 'a', 'v', 'T', 'y', 'p', 'e', 0x03, 0x01, 0x00, 0x00, 0x00, 0x07, 0x03, 'p', 'S',
        'N', 0x07, 0x02, 'C', '1'}},
      {"nested", EncodableValue(EncodableList{EncodableList{}, EncodableMap{{int32_t{7}, EncodableList{true}}}}),
       {0x0c, 0x02, 0x0c, 0x00, 0x0d, 0x01, 0x03, 0x07, 0x00, 0x00, 0x00, 0x0c, 0x01, 0x01}},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message; the EXPECT checks let the loop carry on, so one run can
    // report several bad rows.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StandardMessageCodec::EncodeMessage(c.value), c.bytes);
    EXPECT_EQ(Decoded(c.bytes), c.value);
  }
}

// Padding depends on where a value lands in the whole message, so each case shifts the number by
// changing what precedes it. The low six bytes of 1.5 are zero and run together with the padding:
// in after_one the ten zeros are four of padding (offsets 4 to 7) and six of the value.
TEST(StandardCodec, Float64AlignsToTheMessageStartAfterOddOffsets) {
  // [true, 1.5]: the double's tag sits at offset 3, its bytes start at 8.
  Bytes after_one = {0x0c, 0x02, 0x01, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf8, 0x3f};
  // ["ab", 1.5]: tag at offset 6, one byte of padding.
  Bytes after_six = {0x0c, 0x02, 0x07, 0x02, 'a', 'b', 0x06, 0, 0, 0, 0, 0, 0, 0, 0xf8, 0x3f};
  // ["abc", 1.5]: tag at offset 7, already aligned.
  Bytes aligned = {0x0c, 0x02, 0x07, 0x03, 'a', 'b', 'c', 0x06, 0, 0, 0, 0, 0, 0, 0xf8, 0x3f};
  // ["abcdefg", 1.5]: tag at offset 11, four bytes of padding.
  Bytes after_eleven = {0x0c, 0x02, 0x07, 0x07, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x06, 0, 0, 0, 0,
                        0,    0,    0,    0,    0,   0,   0xf8, 0x3f};
  // int32 list after an odd offset: [true, [5]]
  Bytes list_after_one = {0x0c, 0x02, 0x01, 0x09, 0x01, 0, 0, 0, 0x05, 0, 0, 0};

  EXPECT_EQ(StandardMessageCodec::EncodeMessage(EncodableList{true, 1.5}), after_one);
  EXPECT_EQ(StandardMessageCodec::EncodeMessage(EncodableList{"ab", 1.5}), after_six);
  EXPECT_EQ(StandardMessageCodec::EncodeMessage(EncodableList{"abc", 1.5}), aligned);
  EXPECT_EQ(StandardMessageCodec::EncodeMessage(EncodableList{"abcdefg", 1.5}), after_eleven);
  // The list's tag is at offset 3 and its count at 4, so three zeros bring the element to offset
  // 8, the next multiple of 4.
  EXPECT_EQ(StandardMessageCodec::EncodeMessage(EncodableList{true, std::vector<int32_t>{5}}), list_after_one);
  // The decoder has to skip the same padding. Here it must jump from offset 12 to 16; reading on
  // at once would take four zeros of padding as part of the number.
  EXPECT_EQ(Decoded(after_eleven), EncodableValue(EncodableList{"abcdefg", 1.5}));
  EXPECT_EQ(Decoded(list_after_one), EncodableValue(EncodableList{true, std::vector<int32_t>{5}}));
}

// Sizes up to 253 fit in one byte. The byte 0xfe announces a 16-bit size and 0xff a 32-bit one,
// low byte first, so the rows sit on both sides of each switch. For 254 the prefix is fe fe 00:
// the first fe is the marker, the second the low byte of the size. 65536 is 0x00010000, written 00
// 00 01 00.
TEST(StandardCodec, SizePrefixesAtTheirBoundaries) {
  struct Case {
    size_t size;
    Bytes prefix;
  };
  const std::vector<Case> cases = {
      {253, {0x07, 0xfd}},
      {254, {0x07, 0xfe, 0xfe, 0x00}},
      {65535, {0x07, 0xfe, 0xff, 0xff}},
      {65536, {0x07, 0xff, 0x00, 0x00, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::string text(c.size, 'x');
    Bytes expected = Concat(c.prefix, Bytes(c.size, 'x'));
    EXPECT_EQ(StandardMessageCodec::EncodeMessage(EncodableValue(text)), expected);
    EXPECT_EQ(Decoded(expected), EncodableValue(text));
  }
  // The same prefixes count elements of lists.
  EncodableList many(254, EncodableValue());
  // A null element is the single byte 0x00, so 254 of them add exactly 254 zeros after the tag and
  // the three-byte count.
  Bytes expected = Concat({0x0c, 0xfe, 0xfe, 0x00}, Bytes(254, 0x00));
  EXPECT_EQ(StandardMessageCodec::EncodeMessage(many), expected);
}

// A method call is two values back to back, the name as a string and then the arguments, with no
// list around them. An envelope starts with a kind byte: 0 is followed by the result, 1 by code,
// message and details.
TEST(StandardMethodCodec, MethodCallsAndEnvelopes) {
  MethodCall call{"foo", EncodableMap{{"k", int32_t{1}}}};
  Bytes call_bytes = {0x07, 0x03, 'f', 'o', 'o', 0x0d, 0x01, 0x07, 0x01, 'k', 0x03, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(StandardMethodCodec::EncodeMethodCall(call), call_bytes);
  auto decoded = StandardMethodCodec::DecodeMethodCall(call_bytes.data(), call_bytes.size());
  // Stops the test here on a failed decode, because the next lines dereference the result.
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->method, "foo");
  EXPECT_EQ(decoded->arguments, call.arguments);

  // Null arguments are still written, as the closing 0x00; a call that ends after its name is
  // malformed, as the "arguments missing" row further down shows.
  Bytes no_args = {0x07, 0x0a, 'A', 'P', 'P', '_', 'u', 'n', 'i', 'n', 'i', 't', 0x00};
  EXPECT_EQ(StandardMethodCodec::EncodeMethodCall({"APP_uninit", EncodableValue()}), no_args);

  Bytes success = {0x00, 0x03, 0x0a, 0x00, 0x00, 0x00};
  EXPECT_EQ(StandardMethodCodec::EncodeSuccessEnvelope(int32_t{10}), success);
  auto ok = StandardMethodCodec::DecodeEnvelope(success.data(), success.size());
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->kind, MethodResponse::Kind::kSuccess);
  EXPECT_EQ(ok->result, EncodableValue(int32_t{10}));

  // A float64 result is aligned counting the envelope's first byte.
  Bytes success_double = {0x00, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f};
  // The tag sits at offset 1, so six zeros fill offsets 2 to 7 and the double starts at 8.
  // Aligning the result on its own, without the kind byte, would put it at offset 9.
  EXPECT_EQ(StandardMethodCodec::EncodeSuccessEnvelope(1.0), success_double);

  // The message has 17 characters, hence the size 0x11, and the final 0x00 is the null that stands
  // for omitted details.
  Bytes error = Concat({0x01, 0x07, 0x01, '0', 0x07, 0x11}, Bytes{'a', 'r', 'g', 'u', 'm', 'e', 'n', 't', 's', ' ',
                                                                  'i', 's', ' ', 'n', 'u', 'l', 'l', 0x00});
  EXPECT_EQ(StandardMethodCodec::EncodeErrorEnvelope("0", "arguments is null"), error);
  auto failed = StandardMethodCodec::DecodeEnvelope(error.data(), error.size());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->kind, MethodResponse::Kind::kError);
  EXPECT_EQ(failed->error_code, "0");
  EXPECT_EQ(failed->error_message, "arguments is null");
  EXPECT_TRUE(failed->error_details.IsNull());

  // Empty message goes out as null; details travel as any value; a trailing stack trace is accepted.
  Bytes bare = {0x01, 0x07, 0x01, 'c', 0x00, 0x03, 0x02, 0x00, 0x00, 0x00};
  EXPECT_EQ(StandardMethodCodec::EncodeErrorEnvelope("c", "", int32_t{2}), bare);
  // The trace is one more string after the details. It must not disturb them, so the details still
  // have to decode as 2.
  Bytes with_trace = Concat(bare, {0x07, 0x01, 't'});
  auto traced = StandardMethodCodec::DecodeEnvelope(with_trace.data(), with_trace.size());
  ASSERT_TRUE(traced);
  EXPECT_EQ(traced->error_details, EncodableValue(int32_t{2}));

  // A reply of zero bytes is a valid answer meaning that nobody handled the call, so it decodes to
  // a response and not to an error.
  auto none = StandardMethodCodec::DecodeEnvelope(nullptr, 0);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->kind, MethodResponse::Kind::kNotImplemented);
}

// Every row must give no value and also a non-empty error text, since callers have only that text
// to tell what went wrong.
TEST(StandardCodec, MalformedInputIsAnErrorNeverACrash) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  Bytes deep;
  // Each pass opens a list with one element, and the null closes the innermost. The 20001 bytes
  // are complete and well formed, so only a limit on depth can reject them; a decoder recursing
  // once per level without one could exhaust the stack.
  for (int i = 0; i < 10000; ++i) deep.insert(deep.end(), {0x0c, 0x01});
  deep.push_back(0x00);
  // Counts come from the input, so they must be checked against the bytes left before anything is
  // reserved or multiplied. In the overflowing float64 row the count is 0xffffffff, and times 8 it
  // no longer fits in 32 bits. The count ends at offset 5 and two zeros complete the padding to 8,
  // so the row fails on its count and not on a cut padding.
  const std::vector<Case> cases = {
      {"truncated int32", {0x03, 0x01, 0x00}},
      {"truncated int64", {0x04, 0x01}},
      {"float64 cut in its padding", {0x06, 0x00, 0x00}},
      {"float64 cut in its value", {0x06, 0, 0, 0, 0, 0, 0, 0, 0x00}},
      {"unknown tag", {0x0f}},
      {"tag 255", {0xff, 0x00}},
      {"string longer than the message", {0x07, 0x05, 'a'}},
      {"truncated 16-bit size", {0x07, 0xfe, 0x01}},
      {"truncated 32-bit size", {0x07, 0xff, 0x01, 0x00}},
      {"32-bit size beyond the message", {0x07, 0xff, 0xff, 0xff, 0xff, 0xff, 'a'}},
      {"list count beyond the message", {0x0c, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00}},
      {"list missing an element", {0x0c, 0x02, 0x00}},
      {"map missing a value", {0x0d, 0x01, 0x00}},
      {"map count beyond the message", {0x0d, 0xff, 0x00, 0x00, 0x00, 0x10}},
      {"int32 list beyond the message", {0x09, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
      {"float64 list count overflowing", {0x0b, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 0}},
      {"trailing bytes", {0x00, 0x00}},
      {"nested ten thousand deep", deep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(StandardMessageCodec::DecodeMessage(c.bytes.data(), c.bytes.size(), &error));
    EXPECT_FALSE(error.empty());
  }

  // The row with a wrong name type carries an int32 followed by a null, two complete values, so
  // the type of the name is its only fault.
  const std::vector<Case> calls = {
      {"empty call", {}},
      {"name not a string", {0x03, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {"arguments missing", {0x07, 0x01, 'f'}},
      {"trailing bytes", {0x07, 0x01, 'f', 0x00, 0x00}},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(StandardMethodCodec::DecodeMethodCall(c.bytes.data(), c.bytes.size(), &error));
    EXPECT_FALSE(error.empty());
  }

  // There is no empty row here because zero bytes mean "not implemented". An error's message may
  // be null or a string, so the bad row uses true (0x01); the trace row does the same after
  // complete details.
  const std::vector<Case> envelopes = {
      {"unknown kind", {0x02, 0x00}},
      {"success without value", {0x00}},
      {"error code not a string", {0x01, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"error message not a string", {0x01, 0x07, 0x01, 'c', 0x01, 0x00}},
      {"error without details", {0x01, 0x07, 0x01, 'c', 0x00}},
      {"trace not a string", {0x01, 0x07, 0x01, 'c', 0x00, 0x00, 0x01}},
      {"trailing after success", {0x00, 0x00, 0x00}},
  };
  for (const auto& c : envelopes) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(StandardMethodCodec::DecodeEnvelope(c.bytes.data(), c.bytes.size(), &error));
    EXPECT_FALSE(error.empty());
  }
}
