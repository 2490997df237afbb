#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A circular progress indicator: an arc that turns while the widget is visible.
class Spinner : public QWidget {
  Q_OBJECT
 public:
  explicit Spinner(QColor colour, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QColor colour_;
  QTimer timer_;
  int angle_ = 0;
};
