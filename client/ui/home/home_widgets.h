// Small widgets of the home shell: a tab item of the side bar, the settings button and the
// sign-out overlay.
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>

// An icon (24 x 24) above a label (8 sp, centred); the tab items also switch icon and colour
// when selected.
class NimbraHomeTabItem : public QAbstractButton {
  Q_OBJECT
 public:
  NimbraHomeTabItem(const QString& label, const QString& icon, const QString& selectedIcon, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  // Colours of the label (the settings button keeps black in both states).
  void setLabelColors(QColor normal, QColor selected);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap icon_;
  QPixmap selectedIcon_;
  QColor normal_;
  QColor selectedColor_;
  bool selected_ = false;
};

// A translucent dark layer over its parent with a white spinning ring in the middle.
class BusyOverlay : public QWidget {
  Q_OBJECT
 public:
  explicit BusyOverlay(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int angle_ = 0;
  int timer_ = 0;
};
