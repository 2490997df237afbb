/*
 * Turns parsed JSON into channel values and back, recursing through lists and maps and keeping no
 * state between calls. On the way in, the JSON type picks the value type, and one-member objects
 * with a marker key select types that plain JSON cannot tell apart. Input that fails a check
 * raises std::invalid_argument, so a caller gets a whole value or none. On the way out, typed
 * lists become plain arrays and both integer widths plain numbers, so a round trip keeps the
 * content but not always the type.
 */
#include "json_values.h"

#include <limits>
#include <stdexcept>
#include <type_traits>

namespace nimbra::harness {

using host::EncodableList;
using host::EncodableMap;
using host::EncodableValue;
using nlohmann::json;

namespace {

// Converts all items or throws at the first bad one; what is the marker key, used only in the
// error text.
template <typename T>
std::vector<T> TypedList(const json& items, const char* what) {
  if (!items.is_array()) throw std::invalid_argument(std::string(what) + " needs an array");
  std::vector<T> out;
  out.reserve(items.size());
  for (const auto& item : items) {
    if (!item.is_number()) throw std::invalid_argument(std::string(what) + " holds only numbers");
    if constexpr (std::is_integral_v<T>) {
      // The JSON type decides, not the value: 1.0 is refused in an integer list although it equals
      // 1.
      if (!item.is_number_integer()) throw std::invalid_argument(std::string(what) + " holds only integers");
      // Unsigned items are compared as long double, because reading 2^63 as int64_t would turn it
      // negative. For "$bytes" the limits are 0 and 255, so 300 and -1 both throw.
      auto v = item.is_number_unsigned() ? static_cast<long double>(item.get<uint64_t>()) : item.get<int64_t>();
      if (v < static_cast<long double>(std::numeric_limits<T>::min()) ||
          v > static_cast<long double>(std::numeric_limits<T>::max()))
        throw std::invalid_argument(std::string(what) + " value out of range");
      out.push_back(static_cast<T>(item.get<int64_t>()));
    } else {
      // Whole numbers are welcome here: 3 becomes 3.0.
      out.push_back(item.get<T>());
    }
  }
  return out;
}

}  // namespace

EncodableValue ToValue(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return EncodableValue();
    case json::value_t::boolean:
      return EncodableValue(j.get<bool>());
    // The parser gives non-negative integers this type and negative ones number_integer, so both
    // cases need the width choice. 2147483647 becomes 32-bit, 2147483648 becomes 64-bit, and 2^63
    // throws.
    case json::value_t::number_unsigned: {
      uint64_t v = j.get<uint64_t>();
      if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        throw std::invalid_argument("integer beyond 64 bits");
      if (v <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return EncodableValue(static_cast<int32_t>(v));
      return EncodableValue(static_cast<int64_t>(v));
    }
    case json::value_t::number_integer: {
      int64_t v = j.get<int64_t>();
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
        return EncodableValue(static_cast<int32_t>(v));
      return EncodableValue(v);
    }
    case json::value_t::number_float:
      return EncodableValue(j.get<double>());
    case json::value_t::string:
      return EncodableValue(j.get<std::string>());
    case json::value_t::array: {
      EncodableList list;
      for (const auto& item : j) list.push_back(ToValue(item));
      return EncodableValue(std::move(list));
    }
    case json::value_t::object: {
      // Only a lone member can be a marker. {"$int64": 1, "x": 2} is an ordinary map, and so is a
      // one-member object whose key is not listed here.
      if (j.size() == 1) {
        auto only = j.begin();
        const std::string& key = only.key();
        const json& inner = only.value();
        // Forces the 64-bit type on small numbers: a bare 5 would become 32-bit.
        if (key == "$int64") {
          if (!inner.is_number_integer()) throw std::invalid_argument("$int64 needs an integer");
          return EncodableValue(inner.get<int64_t>());
        }
        if (key == "$bytes") return EncodableValue(TypedList<uint8_t>(inner, "$bytes"));
        if (key == "$int32list") return EncodableValue(TypedList<int32_t>(inner, "$int32list"));
        if (key == "$int64list") return EncodableValue(TypedList<int64_t>(inner, "$int64list"));
        if (key == "$float64list") return EncodableValue(TypedList<double>(inner, "$float64list"));
        if (key == "$float32list") return EncodableValue(TypedList<float>(inner, "$float32list"));
        if (key == "$map") {
          if (!inner.is_array()) throw std::invalid_argument("$map needs an array of pairs");
          EncodableMap map;
          for (const auto& pair : inner) {
            if (!pair.is_array() || pair.size() != 2) throw std::invalid_argument("$map needs [key, value] pairs");
            // A repeated key keeps the last pair. Keys are ordered by type first, so 1 and
            // {"$int64": 1} are two different keys.
            map.insert_or_assign(ToValue(pair[0]), ToValue(pair[1]));
          }
          return EncodableValue(std::move(map));
        }
      }
      EncodableMap map;
      for (const auto& [key, item] : j.items()) map.insert_or_assign(EncodableValue(key), ToValue(item));
      return EncodableValue(std::move(map));
    }
    default:
      throw std::invalid_argument("JSON value without a channel form");
  }
}

json ToJson(const EncodableValue& value) {
  return std::visit(
      [](const auto& v) -> json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          json out = json::array();
          for (const auto& item : v) out.push_back(ToJson(item));
          return out;
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          // One key that is not text switches the whole map to pairs. An empty map has no such key
          // and comes out as {}.
          bool text_keys = true;
          for (const auto& [key, item] : v) text_keys = text_keys && key.template Get<std::string>() != nullptr;
          if (text_keys) {
            json out = json::object();
            for (const auto& [key, item] : v) out[*key.template Get<std::string>()] = ToJson(item);
            return out;
          }
          json pairs = json::array();
          // json::array is spelled out because a bare brace list whose elements are all [text,
          // value] arrays would become an object. A map from 1 to "a" gives {"$map": [[1, "a"]]},
          // which ToValue reads back.
          for (const auto& [key, item] : v) pairs.push_back(json::array({ToJson(key), ToJson(item)}));
          return json{{"$map", pairs}};
        } else {
          // Covers booleans, numbers, text and typed lists, which the JSON library converts
          // itself.
          return json(v);
        }
      },
      static_cast<const host::EncodableVariant&>(value));
}

}  // namespace nimbra::harness
