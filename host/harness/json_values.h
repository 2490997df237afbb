// JSON lines <-> channel values for the harness.
//
// JSON null, booleans, strings, arrays and objects map to their obvious values; integers become
// 32-bit when they fit, else 64-bit; other numbers doubles. Typed values are written as one-member
// objects: {"$int64": n}, {"$bytes": [..]}, {"$int32list": [..]}, {"$int64list": [..]},
// {"$float64list": [..]}, {"$float32list": [..]}. Maps whose keys are not all strings come out as
// {"$map": [[key, value], ...]}.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "nimbra_host/encodable_value.h"

namespace nimbra::harness {

// Throws std::invalid_argument for JSON that has no channel value (for example an integer beyond 64 bits).
host::EncodableValue ToValue(const nlohmann::json& json);
nlohmann::json ToJson(const host::EncodableValue& value);

}  // namespace nimbra::harness
