// The small controls of the live view: the PTZ pad, the quality menu, the recording badge and the
// lens buttons. Each binds to the camera tab's controller and only shows and forwards clicks.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

class CameraController;
class QMenu;

// A translucent circle with four direction buttons: press sends the direction, release (or the
// pointer leaving the button, or the pad hiding) sends 0.
class PtzControlView : public QWidget {
  Q_OBJECT
 public:
  explicit PtzControlView(CameraController* controller, QWidget* parent = nullptr);
  void applyScale();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  CameraController* controller_;
  QList<QPushButton*> buttons_;  // left, up, right, down
};

// The quality box of the toolbar and its menu (the camera's codes, last first).
class QualityPopMenu : public QPushButton {
  Q_OBJECT
 public:
  explicit QualityPopMenu(CameraController* controller, QWidget* parent = nullptr);
  // The menu as it would open now (built afresh on every click); tests read it.
  QMenu* buildMenu();
  void applyScale();

 private:
  void refresh();
  void open();
  CameraController* controller_;
};

// A red dot and the recording clock.
class RecordAnimView : public QWidget {
  Q_OBJECT
 public:
  explicit RecordAnimView(CameraController* controller, QWidget* parent = nullptr);
  void applyScale();

 private:
  QLabel* dot_;
  QLabel* clock_;
};

// Wide ("1X") and tele (zoom factor + "X") buttons, joined.
class LensButtons : public QWidget {
  Q_OBJECT
 public:
  explicit LensButtons(CameraController* controller, QWidget* parent = nullptr);
  void applyScale();

 private:
  void refresh();
  CameraController* controller_;
  QPushButton* wide_;
  QPushButton* tele_;
};
