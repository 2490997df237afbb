#pragma once

#include <QWidget>

#include "ui/alert/alert_services.h"

class AlarmListModel;
class AlertController;
class AlertLiveView;
class EmptyView;
class FullScreenFlag;
class QLabel;
class QListView;
class QProgressBar;
class QStackedWidget;

// The alert tab: at the left the cameras with alarms (count, list, loading, "refresh" menu);
// at the right the alert page of the selected camera, or "No alert".
class AlertView : public QWidget {
  Q_OBJECT
 public:
  // Registers the tab's controller with `services` the first time; later pages keep it.
  AlertView(AlertServices services, FullScreenFlag* fullScreen, QWidget* parent = nullptr);

  AlertController* controller() const { return controller_; }
  AlertLiveView* page() const { return page_; }

 private:
  void rebuildPage();
  void showSurvey();
  // The page, "No alert" after a survey without cameras, or nothing before any survey answered.
  void showRight();
  void applyScale();

  AlertServices services_;
  FullScreenFlag* fullScreen_;
  AlertController* controller_;
  QWidget* left_;
  QLabel* header_;
  QProgressBar* spinner_;
  QListView* list_;
  AlarmListModel* model_;
  QStackedWidget* right_;
  EmptyView* empty_;
  QWidget* unknown_;
  AlertLiveView* page_ = nullptr;
};
