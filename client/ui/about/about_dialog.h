#pragma once

#include <QWidget>

class AboutNimbraController;
class ModalSheet;

// The about dialog: the application's name and version, the terms-of-use and privacy links and
// the rights line, on the about picture.
class AboutNimbraDialog : public QWidget {
  Q_OBJECT
 public:
  explicit AboutNimbraDialog(QWidget* parent = nullptr);
  static ModalSheet* show(QWidget* anchor);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AboutNimbraController* controller_;
};
