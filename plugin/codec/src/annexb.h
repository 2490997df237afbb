// Walking the NAL units of an Annex B byte stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qvcodec {

// Calls fn(nal, size) for every NAL unit (without its start code) in order.
void forEachNal(const uint8_t* data, size_t size,
                const std::function<void(const uint8_t*, size_t)>& fn);

}  // namespace qvcodec
