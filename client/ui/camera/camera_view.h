// The Camera tab: the device column (header and cards) beside the live view.
#pragma once

#include <QModelIndex>
#include <QWidget>

class CameraController;
class CameraListModel;
class DeviceLiveView;
class QLabel;
class QScrollArea;
class QVBoxLayout;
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

  CameraController* controller_;
  CameraListModel* model_;
  QWidget* column_;
  QLabel* header_;
  Spinner* loading_;
  QScrollArea* scroll_;
  QWidget* cardsBox_;
  QVBoxLayout* cards_;
  DeviceLiveView* live_;
};
