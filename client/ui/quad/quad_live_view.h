// One filled slot of the quad screen: the video in a 16:9 box with its loading indicator and the
// viewing-time panel, and the bottom bar (play, sound, quality). Only shows and forwards clicks.
#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/quad/quad_live_controller.h"

class QLabel;
class QMenu;
class QPushButton;
class Spinner;
class ViewingLimitPanel;
namespace nimbra::host {
class QtHost;
class TextureView;
}  // namespace nimbra::host

class QuadLiveView : public QWidget {
  Q_OBJECT
 public:
  // Without a host (tests) the video box stays empty.
  QuadLiveView(QuadLiveController* controller, nimbra::host::QtHost* host, QWidget* parent = nullptr);

  QuadLiveController* controller() const { return controller_; }
  // The label of the slot ("group-slot-id").
  QString tag() const;
  int renderWidth() const { return renderWidth_; }
  int renderHeight() const { return renderHeight_; }
  // Fits the 16:9 video box into w by h.
  void initSize(int w, int h);
  // The quality menu as it would open now (tests read it).
  QMenu* buildQualityMenu();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void placeOverlays();
  void applyScale();

  QPointer<QuadLiveController> controller_;
  int renderWidth_ = 0;
  int renderHeight_ = 0;
  QWidget* area_;
  nimbra::host::TextureView* texture_ = nullptr;
  Spinner* spinner_;
  ViewingLimitPanel* limit_;
  QWidget* bar_;
  QPushButton* play_;
  QPushButton* sound_;
  QPushButton* quality_;
};
