#pragma once

#include <QWidget>

struct LoginBinding {
  static void dependencies();
};

// The sign-in screen.
class LoginView : public QWidget {
  Q_OBJECT
 public:
  explicit LoginView(QWidget* parent = nullptr);
};
