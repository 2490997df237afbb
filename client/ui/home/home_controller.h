#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "kit/controller.h"
#include "ui/home/home_pages.h"

class QWidget;

// One tab of the home shell: its index, label and the icons when not selected and selected.
struct NimbraHomeTab {
  int index;
  QString label;
  QString icon;
  QString selectedIcon;
};

// The entries of the account menu, in this order.
enum class AccountValue { account, about, signout };

// The home shell's state and decisions: opens the plug-in and registers the connection manager
// when it starts, switches tabs (stopping every player and resetting the tab that is left),
// toggles full screen and signs the user out. One is made after every sign-in.
class HomeController : public Controller {
  Q_OBJECT
  Q_PROPERTY(bool isLoggingOut READ isLoggingOut NOTIFY isLoggingOutChanged)
  Q_PROPERTY(int tabIndex READ tabIndex NOTIFY tabIndexChanged)
  Q_PROPERTY(bool isFullScreen READ isFullScreen NOTIFY isFullScreenChanged)

 public:
  // The window whose maximised state full screen switches (the top-level window of the home
  // view by default); tests and other hosts put their own in.
  struct Window {
    std::function<void()> maximize;
    std::function<void()> unmaximize;
  };

  HomeController();
  ~HomeController() override;

  void onInit() override;
  void onClose() override;

  const QList<NimbraHomeTab>& tabs() const { return tabs_; }
  bool isLoggingOut() const { return isLoggingOut_; }
  int tabIndex() const { return tabIndex_; }
  bool isFullScreen() const { return isFullScreen_; }

  // The tab strip's selection: runs the tab listener (stop players, reset the tab left, enter the
  // new one) unless the tab is already shown, then tabIndex follows.
  void selectTab(int index);
  // Maximises the window and hides the side panels, or back.
  void fullscreen();
  // The window was un-maximised by any means.
  void onWindowUnmaximize();
  // Sign-out: the cloud call, then (whatever it answered) stop players, remove the connection
  // manager's listener, close the plug-in, clear the account and go to "/login".
  void logout();

  void setWindow(Window window) { window_ = std::move(window); }
  // The window that is watched for un-maximising (set by the home view).
  void watchWindow(QWidget* window);

  // The cloud sign-out; tests put their own in (default Api::signout).
  static inline std::function<void(std::function<void()> done)> signoutCall;

 signals:
  void isLoggingOutChanged(bool on);
  void tabIndexChanged(int index);
  void isFullScreenChanged(bool on);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void initSdk();
  void setLoggingOut(bool on);
  void setFullScreen(bool on);

  QList<NimbraHomeTab> tabs_;
  bool isLoggingOut_ = false;
  int tabIndex_ = 0;
  bool isFullScreen_ = false;
  Window window_;
  QWidget* watched_ = nullptr;
};
