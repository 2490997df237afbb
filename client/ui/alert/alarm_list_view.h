#pragma once

#include <QListView>

// A list of alarms on screen (the survey, the player's strip, the edit grid) that places no item
// anywhere while it is hidden: outside edit mode, in full screen, on another tab. Assistive
// technology tells whether an item is showing from where the view places it, and the stock list
// places items whether it is shown or not, so a screen reader read clips that were not there.
class AlarmListView : public QListView {
 public:
  using QListView::QListView;

  QRect visualRect(const QModelIndex& index) const override {
    return isVisible() ? QListView::visualRect(index) : QRect();
  }
};
