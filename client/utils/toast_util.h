#pragma once

#include <QString>

class NmbToast {
 public:
  // One text at the bottom of the window for 3 seconds; toasts queue.
  static void showTip(const QString& text);
};
