#pragma once

#include <QMainWindow>
#include <QPointer>

#include "kit/router.h"

class ConfirmDialog;

// The application window and its root view: the routes, the title, theme and texts. Closing the
// window asks "Confirm sign out?"; Confirm ends the process with exit code 0.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;

  MainWindow();
  ~MainWindow() override;

  // The window options, applied once the event loop runs: normal state, 1280 x 720, centred on
  // the primary screen, never smaller than that; then shown and focused.
  void applyWindowOptions();
  // Builds the root view: design size, title, theme, texts of the system's language, routes.
  void startRootView(QList<RoutePage> routes, const QString& initialRoute);

  Router* router() const { return router_; }
  // Close interception: on, closing asks for confirmation; off, the window just closes.
  void setPreventClose(bool prevent) { preventClose_ = prevent; }
  bool isPreventClose() const { return preventClose_; }

 signals:
  void closeRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onWindowClose();

  Router* router_ = nullptr;
  QPointer<ConfirmDialog> closeDialog_;
  bool preventClose_ = false;
};
