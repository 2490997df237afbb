// Decodes arbitrary bytes as a message, a method call and an envelope: errors are fine, crashes,
// leaks and undefined behaviour are not. Whatever decodes must re-encode to a stable form.
#include <cstdlib>

#include "nimbra_host/standard_codec.h"

using nimbra::host::StandardMessageCodec;
using nimbra::host::StandardMethodCodec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (auto value = StandardMessageCodec::DecodeMessage(data, size)) {
    auto once = StandardMessageCodec::EncodeMessage(*value);
    auto again = StandardMessageCodec::DecodeMessage(once.data(), once.size());
    if (!again || StandardMessageCodec::EncodeMessage(*again) != once) std::abort();
  }
  if (auto call = StandardMethodCodec::DecodeMethodCall(data, size)) {
    auto bytes = StandardMethodCodec::EncodeMethodCall(*call);
    if (!StandardMethodCodec::DecodeMethodCall(bytes.data(), bytes.size())) std::abort();
  }
  (void)StandardMethodCodec::DecodeEnvelope(data, size);
  return 0;
}
