#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class FadeInImagePlaceholder;
class LoginController;

struct LoginBinding {
  static void dependencies();
};

// The sign-in screen: logo, welcome line, region, user name and password fields, the "Sign in"
// button and "remember me"; while signing in, the loading animation in place of the form.
class LoginView : public QWidget {
  Q_OBJECT
 public:
  explicit LoginView(QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyScale();
  void openRegionDialog();

  LoginController* controller_;
  FadeInImagePlaceholder* logo_;
  QLabel* welcome_;
  QLabel* loading_;
  QWidget* form_;
  QLineEdit* region_;
  QLineEdit* userName_;
  QLineEdit* password_;
  QPushButton* signIn_;
  QCheckBox* remember_;
  QList<QLabel*> fieldLabels_;
  QLabel* rememberLabel_;
};
