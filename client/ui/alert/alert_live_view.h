#pragma once

#include <QToolButton>
#include <QWidget>

#include "ui/alert/alert_services.h"

class AlertEditView;
class AlertLiveController;
class AlertPlayView;
class CalendarView;
class FullScreenFlag;
class QLabel;
class QProgressBar;

// The filter menu: the label of the current filter and a menu of the camera's filters.
class SortPopMenu : public QToolButton {
  Q_OBJECT
 public:
  SortPopMenu(AlertLiveController* controller, QWidget* parent);

 private:
  void refresh();
  AlertLiveController* controller_;
};

// One camera's alert page: title bar with the edit switch, day bar with the calendar and the
// filter, and below them the clip player, the edit grid and the calendar.
class AlertLiveView : public QWidget {
  Q_OBJECT
 public:
  AlertLiveView(const QString& deviceId, const QString& firstDate, const AlertServices& services,
                FullScreenFlag* fullScreen, QWidget* parent = nullptr);

  AlertLiveController* controller() const { return controller_; }
  AlertPlayView* player() const { return player_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyScale();
  void placeLayers();
  void showDate();
  void turnArrow(qreal progress);

  AlertLiveController* controller_;
  FullScreenFlag* fullScreen_;
  QWidget* titleBar_;
  QLabel* name_;
  QToolButton* editSwitch_;
  QWidget* dayBar_;
  QToolButton* dateButton_;
  SortPopMenu* sortMenu_ = nullptr;
  QWidget* area_;
  AlertPlayView* player_;
  AlertEditView* edit_;
  CalendarView* calendar_;
  QProgressBar* loading_;
};
