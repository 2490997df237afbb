// Values that travel on method and event channels: null, booleans, 32- and 64-bit integers,
// doubles, UTF-8 strings, typed lists, lists and maps of values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nimbra::host {

class EncodableValue;
// Orders values by type, then by content. Spelled out because the standard comparisons of a
// variant that contains itself cannot be resolved by the compiler.
struct EncodableValueLess {
  bool operator()(const EncodableValue& a, const EncodableValue& b) const;
};
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue, EncodableValueLess>;

using EncodableVariant =
    std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, std::vector<uint8_t>,
                 std::vector<int32_t>, std::vector<int64_t>, std::vector<double>, EncodableList, EncodableMap,
                 std::vector<float>>;

class EncodableValue : public EncodableVariant {
 public:
  using EncodableVariant::EncodableVariant;
  using EncodableVariant::operator=;

  EncodableValue() = default;
  // A string literal is text, not a boolean.
  EncodableValue(const char* text) : EncodableVariant(std::string(text)) {}
  EncodableValue& operator=(const char* text) {
    *this = std::string(text);
    return *this;
  }

  bool IsNull() const { return std::holds_alternative<std::monostate>(*this); }

  // Either integer width as 64 bits; nullopt for anything else.
  std::optional<int64_t> AsInteger() const {
    if (auto* v = std::get_if<int32_t>(this)) return *v;
    if (auto* v = std::get_if<int64_t>(this)) return *v;
    return std::nullopt;
  }

  template <typename T>
  const T* Get() const {
    return std::get_if<T>(this);
  }
};

// Looks up a text key in a map; null when the value is not a map or lacks the key.
inline const EncodableValue* FindKey(const EncodableValue& map, const std::string& key) {
  const auto* m = map.Get<EncodableMap>();
  if (!m) return nullptr;
  auto it = m->find(EncodableValue(key));
  return it == m->end() ? nullptr : &it->second;
}

}  // namespace nimbra::host
