// The page slots of the home shell's three tabs. The screens of the tabs plug in here (e.g. from
// the home route's binding in routes/app_pages.cpp); a tab without a page shows an empty one.
#pragma once

#include <QWidget>
#include <functional>

enum class HomeTab : int { camera = 0, quad = 1, alert = 2 };

struct HomeTabSlot {
  // Builds the tab's page the first time the tab is shown; the home view owns it.
  std::function<QWidget*(QWidget* parent)> page;
  // Resets the tab's controller when the tab is left (the home shell has stopped every player).
  // Throws (e.g. std::runtime_error) when the controller is not registered: the failure is printed
  // and the switch goes on.
  std::function<void()> reset;
  // Runs when the tab is entered, after the reset of the tab left (the alert tab starts its alarm
  // survey here). Throws like reset.
  std::function<void()> enter;
};

namespace HomePages {
// Replaces the slot of a tab (empty parts keep the placeholder page / do nothing).
void plug(HomeTab tab, HomeTabSlot slot);
const HomeTabSlot& slot(HomeTab tab);
// Back to three empty slots (tests).
void clear();
}  // namespace HomePages
