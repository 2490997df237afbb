#include "ui/common/fade_in_image_placeholder.h"

#include <QImageReader>
#include <QPainter>
#include <QVariantAnimation>

FadeInImagePlaceholder::FadeInImagePlaceholder(const QString& imagePath, QSize size, int fadeMs, QWidget* parent)
    : QWidget(parent), path_(imagePath), size_(size), fadeMs_(fadeMs) {
  setObjectName(QStringLiteral("fadeInImage"));
  setFixedSize(size_);
  // Assets are compiled into the program, so they are at hand at once; anything else (a file
  // that is slow to read) is decoded from the event loop and faded in.
  if (imagePath.startsWith(QLatin1Char(':'))) {
    loaded(QImage(imagePath), true);
  } else {
    QMetaObject::invokeMethod(
        this, [this] { loaded(QImageReader(path_).read(), false); }, Qt::QueuedConnection);
  }
}

void FadeInImagePlaceholder::setDisplaySize(QSize size) {
  size_ = size;
  setFixedSize(size_);
  update();
}

void FadeInImagePlaceholder::loaded(const QImage& image, bool atOnce) {
  image_ = image;
  if (image_.isNull()) return;  // the placeholder (empty) stays
  if (atOnce || fadeMs_ <= 0) {
    opacity_ = 1;
    update();
    return;
  }
  fade_ = new QVariantAnimation(this);
  fade_->setStartValue(0.0);
  fade_->setEndValue(1.0);
  fade_->setDuration(fadeMs_);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    opacity_ = v.toReal();
    update();
  });
  fade_->start();
}

void FadeInImagePlaceholder::paintEvent(QPaintEvent*) {
  if (image_.isNull() || opacity_ <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setOpacity(opacity_);
  const QImage scaled = image_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  p.drawImage((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
}
