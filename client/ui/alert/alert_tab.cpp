/*
 * Fills the Alert tab's slot with three closures and hands it to HomePages. The page closure ties
 * a FullScreenFlag to the home controller and builds the view, which registers the
 * AlertController. Reset and enter look that controller up when they run, so a page must have been
 * built before either is called.
 */
#include "ui/alert/alert_tab.h"

#include <stdexcept>

#include "kit/controller_registry.h"
#include "nimbra_p2p/nimbra_p2p.h"
#include "ui/alert/alert_controller.h"
#include "ui/alert/alert_view.h"
#include "ui/alert/full_screen_flag.h"
#include "ui/home/home_controller.h"
#include "ui/home/home_pages.h"

namespace {

AlertController& alertController() {
  auto* c = ControllerRegistry::instance().find<AlertController>();
  if (!c) throw std::runtime_error("AlertController is not registered (the alert page was never built)");
  return *c;
}

}  // namespace

void AlertTab::plug() {
  HomeTabSlot slot;
  slot.page = [](QWidget* parent) -> QWidget* {
    // The home shell owns full screen; the alert views follow its flag and ask it to toggle.
    auto* flag = new FullScreenFlag(parent);
    if (auto* home = ControllerRegistry::instance().find<HomeController>()) {
      // The signal reports only later changes, so the present state is copied first. Without a
      // HomeController the flag stays false and toggle requests reach nobody.
      flag->set(home->isFullScreen());
      QObject::connect(home, &HomeController::isFullScreenChanged, flag, &FullScreenFlag::set);
      QObject::connect(flag, &FullScreenFlag::toggleRequested, home, &HomeController::fullscreen);
    }
    auto services = AlertServices::standard(
        [](const QString& inFile, const QString& outFile) { NimbraP2p::ts2Mp4(inFile, outFile); });
    return new AlertView(std::move(services), flag, parent);
  };
  slot.reset = [] { alertController().reset(); };
  slot.enter = [] { alertController().initAlertSurver(); };
  HomePages::plug(HomeTab::alert, std::move(slot));
}
