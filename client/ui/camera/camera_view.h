// The Camera tab: the device column (header and cards) beside the live view.
#pragma once

#include <QModelIndex>
#include <QWidget>
#include <map>

class CameraCard;
class CameraController;
class CameraListModel;
class DeviceLiveView;
class QLabel;
class QScrollArea;
class Spinner;
namespace nimbra::host {
class QtHost;
}

class CameraView : public QWidget {
  Q_OBJECT
 public:
  CameraView(CameraController* controller, nimbra::host::QtHost* host, QWidget* parent = nullptr);

  // The home shell's full-screen state: the device column hides and the live view fills the tab.
  void setFullScreen(bool on);
  DeviceLiveView* liveView() const { return live_; }
  CameraListModel* model() const { return model_; }

 signals:
  void fullScreenToggled();

 private:
  void rebuildCards();
  void refreshCards(const QModelIndex& first, const QModelIndex& last);
  void applyScale();
  // Sizes the card column for every row and makes the cards of the rows in view (and a few
  // around them); cards far from the view are dropped.
  void placeCards();
  CameraCard* makeCard(int row);
  bool eventFilter(QObject* watched, QEvent* event) override;

  CameraController* controller_;
  CameraListModel* model_;
  QWidget* column_;
  QLabel* header_;
  Spinner* loading_;
  QScrollArea* scroll_;
  QWidget* cardsBox_;
  std::map<int, CameraCard*> cards_;  // the cards that exist, by row
  bool placing_ = false;
  DeviceLiveView* live_;
};
