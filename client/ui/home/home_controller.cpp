/*
 * Holds the home screen's state (the chosen tab, the full-screen flag and a running sign-out) and
 * ties its changes to the plug-in, the pages' hooks and the window. onInit() starts the plug-in
 * and registers the message callback; the completion in logout() undoes the two in reverse. The
 * flag and the window follow each other: fullscreen() drives the window, and the event filter
 * reports when it stops being maximised.
 */
#include "ui/home/home_controller.h"

#include <QDebug>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindowStateChangeEvent>
#include <exception>

#include "cloud/api.h"
#include "config/config.h"
#include "generated/l10n.h"
#include "kit/router.h"
#include "nimbra_p2p/nimbra_p2p.h"
#include "routes/app_pages.h"
#include "utils/device_utils.h"

HomeController::HomeController() {
  const S& s = S::current();
  // The position in this list is the index that selectTab() checks and casts to HomeTab, so the
  // order has to match that enum.
  tabs_ = {
      {0, s.home_camera(), QStringLiteral(":/images/corvane/ic_device_mid.png"),
       QStringLiteral(":/images/corvane/ic_device_color.png")},
      {1, s.home_quad(), QStringLiteral(":/images/corvane/ic_quad_screen_mid.png"),
       QStringLiteral(":/images/corvane/ic_quad_screen_color.png")},
      {2, s.home_alert(), QStringLiteral(":/images/corvane/icon_inbox_mid_@2x.png"),
       QStringLiteral(":/images/corvane/icon_inbox_color_@2x.png")},
  };
}

HomeController::~HomeController() = default;

void HomeController::onInit() { initSdk(); }

void HomeController::onClose() { watchWindow(nullptr); }

void HomeController::initSdk() {
  NimbraP2p::ensurePlugin();
  DeviceUtils::install();
  NimbraP2p::p2pInit();
  NimbraP2p::registerMsgCallback(DeviceUtils::msgCallback());
}

// An index outside the list is ignored. On a real change playback stops, then the old tab's reset
// hook and the new tab's enter hook run while tabIndex_ still holds the old index. A standard
// exception from one of these skips the remaining ones but not the switch itself.
void HomeController::selectTab(int index) {
  if (index < 0 || index >= tabs_.size()) return;
  if (index != tabIndex_) {
    try {
      NimbraP2p::destroyPlay();
      if (const auto& reset = HomePages::slot(static_cast<HomeTab>(tabIndex_)).reset) reset();
      if (const auto& enter = HomePages::slot(static_cast<HomeTab>(index)).enter) enter();
    } catch (const std::exception& e) {
      qDebug().noquote() << "tab switch:" << e.what();
    }
  }
  if (tabIndex_ != index) {
    tabIndex_ = index;
    emit tabIndexChanged(index);
  }
}

void HomeController::fullscreen() {
  // The flag is set before the window changes: un-maximising may report its state change at once
  // (the event filter below), and that report must agree with the flag, not be overwritten by it.
  const bool on = !isFullScreen_;
  setFullScreen(on);
  if (on) {
    if (window_.maximize) window_.maximize();
  } else if (window_.unmaximize) {
    window_.unmaximize();
  }
}

void HomeController::onWindowUnmaximize() { setFullScreen(false); }

void HomeController::logout() {
  setLoggingOut(true);
  // The answer may come after the controller is gone. Only the flag needs the controller; the rest
  // of the sign-out runs without it.
  QPointer<HomeController> self(this);
  auto completion = [self] {
    // Whatever the cloud answered: the local sign-out always runs to its end.
    NimbraP2p::destroyPlay();
    NimbraP2p::unRegisterMsgCallback(DeviceUtils::msgCallback());
    NimbraP2p::p2pUnInit();
    Config::clearAccount();
    if (self) self->setLoggingOut(false);
    if (Router* router = Router::instance()) router->offAllNamed(AppPages::login);
  };
  // A signoutCall that is set replaces the cloud call and has to run the completion itself; until
  // that happens the account stays and isLoggingOut_ remains true.
  if (signoutCall) signoutCall(completion);
  else Api::signout(completion);
}

// Null only detaches. The filter leaves the previous window before the new one gets it, so state
// changes come from one window at a time.
void HomeController::watchWindow(QWidget* window) {
  if (watched_) watched_->removeEventFilter(this);
  watched_ = window;
  if (!window) return;
  window->installEventFilter(this);
  // Hooks supplied beforehand are kept; these defaults are set when there is no maximize hook.
  if (!window_.maximize) {
    QPointer<QWidget> w(window);
    window_.maximize = [w] {
      // Only the maximised bit is changed, so other state bits, such as minimised, are kept.
      if (w) w->setWindowState(w->windowState() | Qt::WindowMaximized);
    };
    window_.unmaximize = [w] {
      if (w) w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
    };
  }
}

bool HomeController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watched_ && event->type() == QEvent::WindowStateChange) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool was = change->oldState() & Qt::WindowMaximized;
    const bool is = watched_->windowState() & Qt::WindowMaximized;
    // Only the step from maximised to not maximised counts. When fullscreen() itself caused it the
    // flag is already false, so setFullScreen() returns without a second signal.
    if (was && !is) onWindowUnmaximize();
  }
  return Controller::eventFilter(watched, event);
}

void HomeController::setLoggingOut(bool on) {
  if (isLoggingOut_ == on) return;
  isLoggingOut_ = on;
  emit isLoggingOutChanged(on);
}

void HomeController::setFullScreen(bool on) {
  if (isFullScreen_ == on) return;
  isFullScreen_ = on;
  emit isFullScreenChanged(on);
}
