#pragma once

#include <QApplication>

// The application object: an exception that escapes an event handler or a slot becomes a crash
// report, and the application goes on with the next event.
class NimbraApplication : public QApplication {
  Q_OBJECT
 public:
  NimbraApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
