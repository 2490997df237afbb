/*
 * Plays a vector animation as a loop of rendered images. The constructor takes the timer interval
 * from the frame rate, and each tick moves frameNo_ on and has renderFrame() fill frame_, which
 * paintEvent() draws. The timer runs only between show and hide; if loading fails it never starts
 * and the widget stays blank.
 */
#include "ui/camera/charging_animation.h"

#include <QFile>
#include <QPainter>
#include <rlottie.h>

ChargingAnimation::ChargingAnimation(const QString& resource, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chargingAnimation"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  QFile file(resource);
  if (file.open(QIODevice::ReadOnly)) {
    // Resources of the application only; the key is the resource name, so each loads once.
    animation_ = rlottie::Animation::loadFromData(file.readAll().toStdString(), resource.toStdString(), "", false);
  }
  if (!animation_) return;
  const double rate = animation_->frameRate() > 0 ? animation_->frameRate() : 30;
  // 30 frames a second gives 33 ms; 120 would give 8, which the floor raises to 16.
  timer_.setInterval(qMax(16, qRound(1000.0 / rate)));
  connect(&timer_, &QTimer::timeout, this, [this] {
    frameNo_ = (frameNo_ + 1) % qMax<size_t>(1, animation_->totalFrame());
    renderFrame();
  });
}

ChargingAnimation::~ChargingAnimation() = default;

size_t ChargingAnimation::frameCount() const { return animation_ ? animation_->totalFrame() : 0; }

void ChargingAnimation::renderFrame() {
  if (!animation_ || width() <= 0 || height() <= 0) return;
  // Rendered in device pixels: a 40 x 20 widget at ratio 2 needs an 80 x 40 image to look sharp.
  QImage image(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  rlottie::Surface surface(reinterpret_cast<uint32_t*>(image.bits()), static_cast<size_t>(image.width()),
                           static_cast<size_t>(image.height()), static_cast<size_t>(image.bytesPerLine()));
  animation_->renderSync(frameNo_, surface);
  image.setDevicePixelRatio(devicePixelRatioF());
  frame_ = image;
  update();
}

void ChargingAnimation::paintEvent(QPaintEvent*) {
  // Covers a paint that comes before the first tick.
  if (frame_.isNull()) renderFrame();
  QPainter p(this);
  p.drawImage(rect(), frame_);
}

void ChargingAnimation::showEvent(QShowEvent*) {
  if (animation_) timer_.start();
}

void ChargingAnimation::hideEvent(QHideEvent*) { timer_.stop(); }
