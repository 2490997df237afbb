#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// A modal dialog inside the application window: a dim barrier over the whole window with the
// dialog's box centred on it. A click on the barrier outside the box, or Escape, closes it; it
// deletes itself once closed.
class ModalSheet : public QWidget {
  Q_OBJECT
 public:
  // The sheet covers the top-level window of `anchor`.
  ModalSheet(QWidget* anchor, QWidget* box);
  ~ModalSheet() override;
  QWidget* box() const { return box_; }
  void open();

 signals:
  void closed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void place();
  void unblock();
  QWidget* box_;
  QList<QPointer<QWidget>> blocked_;  // what the sheet disabled, enabled again when it goes
};
