#pragma once

#include <QWidget>

class AlarmListModel;
class AlertLiveController;
class QListView;
class QPushButton;
class QToolButton;

// Edit mode: the grid of the shown alarms with their selection marks, and the edit bar with
// "Select all", download and delete.
class AlertEditView : public QWidget {
  Q_OBJECT
 public:
  AlertEditView(AlertLiveController* controller, QWidget* parent);
  QListView* grid() const { return grid_; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void layoutGrid();
  // The grid's selection follows the alarms' marks.
  void showMarks();
  AlertLiveController* controller_;
  AlarmListModel* model_;
  QListView* grid_;
  QPushButton* selectAll_;
  QToolButton* download_;
  QToolButton* delete_;
  bool showingMarks_ = false;
};
