// The live view pane: title bar, the video area with its overlays (loading indicator, PTZ pad,
// recording badge, viewing-time notice, exit-full-screen) and the toolbar. While the account has
// no camera, only the empty view.
#pragma once

#include <QWidget>

class CameraController;
class EmptyView;
class QLabel;
class QPushButton;
class QStackedWidget;
class Spinner;
class VideoPlayView;
class PtzControlView;
class RecordAnimView;
class QualityPopMenu;
class LensButtons;
namespace nimbra::host {
class QtHost;
}

class DeviceLiveView : public QWidget {
  Q_OBJECT
 public:
  DeviceLiveView(CameraController* controller, nimbra::host::QtHost* host, QWidget* parent = nullptr);

  // The home shell's full-screen state: title bar and toolbar hide, the exit button shows.
  void setFullScreen(bool on);
  bool isFullScreen() const { return fullScreen_; }
  VideoPlayView* videoView() const { return video_; }

 signals:
  // The full-screen or exit-full-screen button (the home shell toggles).
  void fullScreenToggled();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void placeOverlays();
  void applyScale();

  CameraController* controller_;
  bool fullScreen_ = false;
  QStackedWidget* stack_;
  EmptyView* empty_;
  QWidget* title_;
  QLabel* titleText_;
  QWidget* area_;
  VideoPlayView* video_;
  Spinner* spinner_;
  PtzControlView* ptz_;
  RecordAnimView* recordBadge_;
  QPushButton* exitFullScreen_;
  QWidget* notice_;
  QPushButton* noticeTip_;
  QLabel* noticeText_;
  QPushButton* noticeContinue_;
  QLabel* tipBox_;
  QWidget* toolbar_;
  QPushButton* play_;
  LensButtons* lens_;
  QualityPopMenu* quality_;
  QPushButton* snapshot_;
  QPushButton* record_;
  QPushButton* sound_;
  QPushButton* fullScreenButton_;
};
