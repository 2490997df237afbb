#pragma once

#include <QWidget>

class QMenu;
class QStackedWidget;
class HomeController;
class NimbraHomeTabItem;
class BusyOverlay;

struct HomeBinding {
  // Registers the home controller's factory (a new controller after every sign-in).
  static void dependencies();
};

// The route after sign-in: the side bar (account menu, the three tabs, settings) and the page of
// the selected tab; pages are built when their tab is first shown. While a sign-out runs, a dark
// layer with a progress ring covers everything.
class HomeView : public QWidget {
  Q_OBJECT
 public:
  explicit HomeView(QWidget* parent = nullptr);

  HomeController* controller() const { return controller_; }
  // The page of a tab; nullptr until the tab is first shown.
  QWidget* page(int index) const;

  // The sign-out confirmation; Confirm runs the sign-out.
  void logoutDialog();
  void openSettings();
  void openAbout();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showTab(int index);
  void applyScale();

  HomeController* controller_;
  QWidget* sideBar_;
  QMenu* accountMenu_;
  QList<NimbraHomeTabItem*> tabItems_;
  NimbraHomeTabItem* settings_;
  QStackedWidget* pages_;
  QList<QWidget*> built_;
  BusyOverlay* overlay_;
};
