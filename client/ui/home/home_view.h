#pragma once

#include <QWidget>

// The route after sign-in. The home shell (tabs, devices, alerts) is built on it later; for now it
// says who is signed in.
class HomeView : public QWidget {
  Q_OBJECT
 public:
  explicit HomeView(QWidget* parent = nullptr);
};
