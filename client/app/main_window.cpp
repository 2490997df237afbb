/*
 * Sets up the application's main window and guards its closing. startRootView() loads texts and
 * theme before it opens the first route, and applyWindowOptions() places and shows the window.
 * Resizes go to Scale, whose changed signal rebuilds the style sheet. A close request is refused
 * while interception is on and becomes a confirmation dialog, and only accepting that dialog exits
 * the event loop.
 */
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>

#include "config/env.h"
#include "config/preferences.h"
#include "config/theme.h"
#include "generated/l10n.h"
#include "kit/confirm_dialog.h"
#include "kit/scale.h"
#include "kit/toast.h"

MainWindow::MainWindow() {
  setObjectName(QStringLiteral("mainWindow"));
  ToastQueue::instance().setHost(this);
  // Interception on from the start, for the whole life of the process.
  preventClose_ = true;
}

MainWindow::~MainWindow() = default;

void MainWindow::applyWindowOptions() {
  // These states are cleared first so that the size and position below apply to a normal window.
  setWindowState(windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
  resize(kWidth, kHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // An available area of 1920 x 1040 at 0,0 has its centre at 959,519, which puts the window's
    // corner at 319,159.
    move(area.center() - QPoint(kWidth / 2, kHeight / 2));
  }
  setMinimumSize(kWidth, kHeight);
  show();
  raise();
  activateWindow();
}

void MainWindow::startRootView(QList<RoutePage> routes, const QString& initialRoute) {
  AppLocalizationDelegate::load(AppLocalizationDelegate::resolve(QLocale::system().uiLanguages()));
  setWindowTitle(Env::config().name);
  QApplication::setApplicationDisplayName(Env::config().name);
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) Theme::apply(*app);
  connect(&Scale::instance(), &Scale::changed, this, [] {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setStyleSheet(Theme::styleSheet());
  });
  router_ = new Router(std::move(routes), this);
  setCentralWidget(router_);
  router_->offAllNamed(initialRoute);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  Scale::instance().setWindowSize(size());
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!preventClose_) {
    event->accept();
    return;
  }
  // Ignoring the event keeps the window open while the dialog waits for an answer.
  event->ignore();
  onWindowClose();
}

void MainWindow::onWindowClose() {
  emit closeRequested();
  // Closing again while the dialog is open only raises it. The QPointer turns null once
  // WA_DeleteOnClose has deleted the dialog, so a later request builds a new one.
  if (closeDialog_) {
    closeDialog_->raise();
    return;
  }
  const S& s = S::current();
  closeDialog_ = new ConfirmDialog(s.signout_confirm_msg(), s.common_confirm(), s.common_cancel(), this);
  closeDialog_->setAttribute(Qt::WA_DeleteOnClose);
  connect(closeDialog_, &QDialog::accepted, this, [] {
    // Ends the process at once: nothing goes to the cloud, no player is stopped. Preferences
    // already written reach the disk first.
    Preferences::sync();
    QCoreApplication::exit(0);
  });
  // open() returns at once, so the answer arrives through the accepted signal; cancelling needs no
  // handler because the close was already refused.
  closeDialog_->open();
}
