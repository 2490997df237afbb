// Signs in to the in-process cloud simulator, opens the home screen in the application window and
// writes pictures of it (and of its account menu, settings and about dialogs) into a folder:
//   scripts/in-netns scripts/in-xvfb build/debug/client/tests/home_screenshot docs/screenshots
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "app/main_window.h"
#include "config/preferences.h"
#include "generated/l10n.h"
#include "kit/router.h"
#include "routes/app_pages.h"
#include "sim_session.h"
#include "ui/about/about_dialog.h"
#include "ui/common/modal_sheet.h"
#include "ui/home/home_view.h"
#include "ui/setting/setting_dialog.h"

namespace {
// The condition never holds, so the event loop runs for the whole time; a plain sleep would stop
// painting and timers.
void settle(int ms) { fake::waitFor([] { return false; }, ms); }

bool shot(QWidget* window, const QString& path) {
  const bool ok = window->grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "cannot write", qPrintable(path));
  return ok;
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  // Keeps the run away from the user's own preferences; declared before the window, so the folder
  // is removed after the window is gone.
  QTemporaryDir prefs;
  Preferences::open(prefs.filePath("prefs.ini"));
  SimSession cloud;
  QString error;
  // Must come before the sign-in: it starts the server and sets the CA file and agent identity.
  if (!cloud.start(&error)) {
    std::fprintf(stderr, "cloud simulator: %s\n", qPrintable(error));
    return 1;
  }
  MainWindow window;
  window.startRootView(AppPages::routes(), AppPages::login);
  window.applyWindowOptions();
  // The lists are loaded only after a successful sign-in, and the home screen opens only once both
  // are done.
  if (!cloud.signIn() || !cloud.loadDevices()) {
    std::fprintf(stderr, "sign-in failed\n");
    return 1;
  }
  window.router()->offAllNamed(AppPages::home);
  settle(1500);
  bool ok = shot(&window, QDir(out).filePath("home.png"));

  auto* home = window.findChild<HomeView*>();
  ModalSheet* settings = SettingDialog::show(home);
  settle(300);
  // Unlike &&, &= still takes the picture when an earlier one failed; one failure is enough for
  // exit code 1.
  ok &= shot(&window, QDir(out).filePath("home-settings.png"));
  // Closed first, so that the settings sheet is not left open in the next picture.
  settings->close();
  ModalSheet* about = AboutNimbraDialog::show(home);
  settle(300);
  ok &= shot(&window, QDir(out).filePath("home-about.png"));
  about->close();
  settle(200);
  return ok ? 0 : 1;
}
