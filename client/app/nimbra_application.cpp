/*
 * Installs scroll-area accessibility at start-up and wraps Qt's event delivery, so an event whose
 * handler threw is reported as not handled.
 */
#include "app/nimbra_application.h"

#include "app/crash_capture.h"
#include "ui/common/scroll_area_accessible.h"

NimbraApplication::NimbraApplication(int& argc, char** argv) : QApplication(argc, argv) { installScrollAreaAccessible(); }

bool NimbraApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    CrashCapture::catchCurrentException();
    return false;
  }
}
