/*
 * Orders two dynamic values, first by which alternative they hold and then by content. Lists and
 * maps are compared element by element, with the comparer passing itself down to nested values.
 */
#include "nimbra_host/encodable_value.h"

#include <algorithm>
#include <type_traits>

namespace nimbra::host {

bool EncodableValueLess::operator()(const EncodableValue& a, const EncodableValue& b) const {
  // Values of different types never compare equal: an int32_t 1 and an int64_t 1 are distinct
  // keys.
  if (a.index() != b.index()) return a.index() < b.index();
  return std::visit(
      [this, &b](const auto& left) -> bool {
        using T = std::decay_t<decltype(left)>;
        // The indexes match at this point, so b holds a T and std::get cannot throw.
        const T& right = std::get<T>(static_cast<const EncodableVariant&>(b));
        if constexpr (std::is_same_v<T, std::monostate>) {
          return false;
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(), *this);
        } else if constexpr (std::is_same_v<T, EncodableMap>) {
          return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                              [this](const auto& x, const auto& y) {
                                                // Values decide only when neither key is less than
                                                // the other.
                                                if ((*this)(x.first, y.first)) return true;
                                                if ((*this)(y.first, x.first)) return false;
                                                return (*this)(x.second, y.second);
                                              });
        } else {
          return left < right;
        }
      },
      static_cast<const EncodableVariant&>(a));
}

}  // namespace nimbra::host
