/*
 * Keeps the texture child's id, visibility and geometry in step with the controller and with this
 * widget's size. The textureIdChanged signal and resizeEvent() both end in refresh(), which reads
 * the current state afresh, so it does not matter which comes first. Without a host there is no
 * child and only the background is painted.
 */
#include "ui/camera/video_play_view.h"

#include <QPainter>

#include "texture_view.h"
#include "ui/camera/camera_controller.h"
#include "ui/camera/camera_rules.h"

VideoPlayView::VideoPlayView(CameraController* controller, nimbra::host::QtHost* host, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("videoPlayView"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (host) texture_ = new nimbra::host::TextureView(host, this);
  connect(controller_, &CameraController::textureIdChanged, this, &VideoPlayView::refresh);
  refresh();
}

QRect VideoPlayView::boxRect() const { return camera_rules::videoBox(renderWidth_, renderHeight_); }

void VideoPlayView::refresh() {
  if (!texture_) return;
  texture_->setTextureId(controller_->textureId());
  // Id 0 counts as no texture: the child is hidden and the background shows.
  texture_->setVisible(controller_->textureId() != 0);
  texture_->setGeometry(boxRect());
}

void VideoPlayView::resizeEvent(QResizeEvent*) {
  renderWidth_ = width();
  renderHeight_ = height();
  refresh();
}

void VideoPlayView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0x33, 0x33, 0x33));
}
