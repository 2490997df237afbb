#pragma once

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include "ui/alert/alert_play_controller.h"
#include "ui/alert/alert_services.h"

class AlarmListModel;
class AlertLiveController;
class AlertPlayController;
class FullScreenFlag;
class QLabel;
class QListView;
class QMenu;
class VideoPlayer;

// The speed box: "X" and the speed, with a menu of X1 to X4.
class SpeedPopMenu : public QToolButton {
  Q_OBJECT
 public:
  explicit SpeedPopMenu(QWidget* parent);
  void bind(AlertPlayController* controller);

 private:
  QPointer<AlertPlayController> controller_;
};

// The 16:9 display: black, the clip's frames or the picture; the exit picture in full screen.
class AlertDisplay : public QWidget {
  Q_OBJECT
 public:
  AlertDisplay(FullScreenFlag* fullScreen, QWidget* parent);
  void bind(AlertPlayController* controller);
  QRect box() const;
 signals:
  // A picture is being fetched for the box.
  void pictureRequested(const QString& url);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void showMedia();
  void showError();
  void place();
  QPointer<AlertPlayController> controller_;
  FullScreenFlag* fullScreen_;
  QWidget* video_ = nullptr;
  QImage picture_;
  QToolButton* exit_;
  QLabel* error_;
};

// The clip player: the strip of the day's shown alarms, the display and the toolbar.
class AlertPlayView : public QWidget {
  Q_OBJECT
 public:
  AlertPlayView(AlertLiveController* page, const AlertServices& services, FullScreenFlag* fullScreen,
                QWidget* parent);
  AlertPlayController* controller() const { return controller_; }
  QListView* strip() const { return strip_; }
  AlertDisplay* display() const { return display_; }

 private:
  // Registers (or finds) the player controller and binds to it; again after the tab's reset or
  // the page's close deleted it, so the next visit gets a fresh one.
  void bindController();
  void applyScale();
  void showItemMenu(int row, const QPoint& at);

  AlertServices services_;
  AlertLiveController* page_;
  QPointer<AlertPlayController> controller_;
  FullScreenFlag* fullScreen_;
  AlarmListModel* model_;
  QListView* strip_;
  AlertDisplay* display_;
  QWidget* toolbar_;
  QToolButton* play_;
  SpeedPopMenu* speed_;
  QToolButton* screenshot_;
  QToolButton* speaker_;
  QToolButton* full_;
  QPointer<QMenu> itemMenu_;
};
