// nimbra_desk: the desktop client for the camera cloud.
#include <QTimer>

#include <clocale>

#include "app/crash_capture.h"
#include "app/main_window.h"
#include "app/nimbra_application.h"
#include "config/preferences.h"
#include "routes/app_pages.h"

int main(int argc, char** argv) {
  NimbraApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // after Qt's locale set-up, before any thread of ours: the clip player needs it
  MainWindow window;
  // The window shows and takes the focus once the event loop runs; start-up does not wait.
  QTimer::singleShot(0, &window, &MainWindow::applyWindowOptions);
  Preferences::open();
  CrashCapture::install();
  try {
    window.startRootView(AppPages::routes(), AppPages::login);
  } catch (...) {
    CrashCapture::catchCurrentException();
  }
  const int code = QApplication::exec();
  Preferences::sync();
  return code;
}
