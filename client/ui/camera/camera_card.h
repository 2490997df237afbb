// One camera's card in the device column: thumbnail with state badge and indicators, the playing
// overlay while it is the selected camera, and its name.
#pragma once

#include <QFrame>
#include <QPersistentModelIndex>
#include <QProperty>
#include <QUrl>
#include <memory>

class QLabel;
class QMovie;
class ChargingAnimation;
class CameraListModel;

class CameraCard : public QFrame {
  Q_OBJECT
 public:
  CameraCard(CameraListModel* model, int row, std::shared_ptr<QProperty<QString>> snapshotUrl,
             QWidget* parent = nullptr);

  // Re-reads the model row.
  void refresh();
  void applyScale();
  QString deviceId() const;
  bool hasThumbnail() const { return !thumbnail_.isNull(); }
  // What a click on the card does.
  void press();
  // The card's row in the model (-1 once its row is gone).
  int row() const { return index_.isValid() ? index_.row() : -1; }

 signals:
  void clicked(const QString& deviceId);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void loadThumbnail(const QString& url);
  void paintThumbnail();
  // Puts the playing layer, the badge and the indicator strip in their places on the picture.
  void placeOverlays();
  QVariant value(int role) const;

  CameraListModel* model_;
  QPersistentModelIndex index_;
  std::shared_ptr<QProperty<QString>> snapshotUrl_;
  QPropertyNotifier snapshotNotifier_;
  QUrl loadedUrl_;
  QPixmap thumbnail_;

  QWidget* picture_;
  QWidget* overlay_;
  QLabel* playing_;
  QMovie* playingMovie_;
  QLabel* badge_;
  QWidget* strip_;
  QLabel* signal_;
  ChargingAnimation* charging_ = nullptr;
  QString chargingResource_;
  QLabel* battery_;
  QLabel* shortage_;
  QLabel* name_;
};
