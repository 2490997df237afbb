#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QStyledItemDelegate>
#include <vector>

#include "model/alarms.h"

// The default picture of an alarm without one.
QImage defaultAlarmPicture();

// The alarms of one list on screen: the tab's survey (one per camera), the player's strip or the
// edit grid. Each item shows the alarm's first picture, its time and its label.
class AlarmListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum class Kind { Survey, Strip, Grid };
  enum Role {
    TimeRole = Qt::DisplayRole,
    NameRole = Qt::UserRole + 1,  // survey: the camera's name
    LabelRole,                    // strip and grid: the type label
    HumanRole,                    // strip and grid: a person was detected
    MarkedRole,                   // survey: selected camera; strip: on the player; grid: selected
    ThumbnailRole,                // QImage
  };

  explicit AlarmListModel(Kind kind, QObject* parent = nullptr);

  Kind kind() const { return kind_; }
  void setAlarms(const std::vector<Alarms>& alarms);
  // The survey's selected camera or the strip's playing item.
  void setMarkedIndex(int index);
  // The selection marks of the grid changed.
  void refreshMarks();

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  Kind kind_;
  std::vector<Alarms> alarms_;
  int marked_ = -1;
};

// Draws the items of an AlarmListModel as cards; the strip's items carry a menu button at the
// lower right (menuClicked).
class AlarmItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit AlarmItemDelegate(AlarmListModel::Kind kind, QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  void setItemSize(const QSize& size) { itemSize_ = size; }
  // The menu button's place inside an item's rectangle.
  static QRect menuButtonRect(const QRect& item);

 signals:
  void menuClicked(int row, const QPoint& globalPos);

 private:
  AlarmListModel::Kind kind_;
  QSize itemSize_{140, 132};
};
