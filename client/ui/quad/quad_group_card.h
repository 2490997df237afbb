// One group card of the quad screen's left column: the four cameras' snapshots in slot order, the
// group's name and the delete icon; the selected card is covered by a dark layer with the
// "playing" animation.
#pragma once

#include <QFrame>
#include <QList>

class QLabel;
class QMovie;
class QPushButton;
class QuadThumbnail;

class QuadGroupCard : public QFrame {
  Q_OBJECT
 public:
  explicit QuadGroupCard(int index, QWidget* parent = nullptr);
  void setName(const QString& name);
  void setSelected(bool selected);
  void setSnapshotUrls(const QStringList& urls);
  bool isSelected() const { return selected_; }
  QuadThumbnail* thumbnail(int no) const { return thumbs_.value(no); }

 signals:
  void clicked(int index);
  void deleteClicked(int index);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeCover();
  int index_;
  bool selected_ = false;
  QWidget* grid_;
  QList<QuadThumbnail*> thumbs_;
  QLabel* name_;
  QPushButton* delete_;
  QWidget* cover_;
  QLabel* playing_;
  QMovie* movie_;
};
