#include "app/nimbra_application.h"

#include "app/crash_capture.h"

NimbraApplication::NimbraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool NimbraApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    CrashCapture::catchCurrentException();
    return false;
  }
}
