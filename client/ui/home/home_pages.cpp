/*
 * Holds the three tab slots in one static array that plug, slot and clear share; a tab's number
 * modulo 3 picks its entry.
 */
#include "ui/home/home_pages.h"

#include <array>

namespace {
std::array<HomeTabSlot, 3>& tabSlots() {
  static std::array<HomeTabSlot, 3> all;
  return all;
}
size_t indexOf(HomeTab tab) { return static_cast<size_t>(tab) % 3; }
}  // namespace

void HomePages::plug(HomeTab tab, HomeTabSlot slot) { tabSlots()[indexOf(tab)] = std::move(slot); }

const HomeTabSlot& HomePages::slot(HomeTab tab) { return tabSlots()[indexOf(tab)]; }

void HomePages::clear() { tabSlots() = {}; }
