// The sign-in screen on the application's routes in a window of the application's size, with
// the controls a test drives.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "kit/router.h"
#include "routes/app_pages.h"

struct LoginScreen {
  QWidget window;
  Router router{AppPages::routes(), &window};
  QWidget* view = nullptr;
  QLineEdit* user = nullptr;
  QLineEdit* pass = nullptr;
  QPushButton* button = nullptr;
  QWidget* form = nullptr;
  QLabel* loading = nullptr;

  LoginScreen() {
    window.resize(1280, 720);
    router.resize(1280, 720);
    window.show();
    router.offAllNamed(AppPages::login);
    view = router.currentWidget();
    user = view->findChild<QLineEdit*>(QStringLiteral("userNameField"));
    pass = view->findChild<QLineEdit*>(QStringLiteral("passwordField"));
    button = view->findChild<QPushButton*>(QStringLiteral("signInButton"));
    form = view->findChild<QWidget*>(QStringLiteral("loginForm"));
    loading = view->findChild<QLabel*>(QStringLiteral("loginLoading"));
    QTest::qWait(10);  // the controller's ready hook
  }
};
