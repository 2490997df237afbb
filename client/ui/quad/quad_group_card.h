// One group card of the quad screen's left column: the four cameras' snapshots in slot order, the
// group's name and the delete icon; the selected card is covered by a dark layer with the
// "playing" animation. Assistive technology reads it as a radio button named after the group.
#pragma once

#include <QList>

#include "ui/common/card_button.h"

class QLabel;
class QMovie;
class QPushButton;
class QuadThumbnail;

class QuadGroupCard : public CardButton {
  Q_OBJECT
 public:
  explicit QuadGroupCard(int index, QWidget* parent = nullptr);
  void setName(const QString& name);
  void setSelected(bool selected);
  void setSnapshotUrls(const QStringList& urls);
  bool isSelected() const { return isChecked(); }
  QuadThumbnail* thumbnail(int no) const { return thumbs_.value(no); }

 signals:
  void activated(int index);
  void deleteClicked(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeCover();
  int index_;
  QWidget* grid_;
  QList<QuadThumbnail*> thumbs_;
  QLabel* name_;
  QPushButton* delete_;
  QWidget* cover_;
  QLabel* playing_;
  QMovie* movie_;
};
