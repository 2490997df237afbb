#pragma once

#include <QObject>

// The home screen's full-screen flag as the alert views see it: the shell sets it and carries out
// the toggles the views ask for.
class FullScreenFlag : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  bool isFullScreen() const { return on_; }
  void set(bool on) {
    if (on_ == on) return;
    on_ = on;
    emit changed(on);
  }
  // A view's full-screen button.
  void toggle() { emit toggleRequested(); }

 signals:
  void changed(bool on);
  void toggleRequested();

 private:
  bool on_ = false;
};
