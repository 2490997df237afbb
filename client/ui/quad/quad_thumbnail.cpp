/*
 * Shows the snapshot behind a URL, with the default picture in its place until the load delivers
 * an image. The unscaled source is kept, so each resize scales from it and quality isn't lost step
 * by step.
 */
#include "ui/quad/quad_thumbnail.h"

#include <QPointer>

#include "ui/camera/thumbnail_loader.h"

QuadThumbnail::QuadThumbnail(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setMinimumSize(8, 4);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  setStyleSheet(QStringLiteral("background: #e8ecef;"));
  showImage(QImage());
}

void QuadThumbnail::setSnapshotUrl(const QString& url) {
  if (url == url_ && !url.isEmpty()) return;
  url_ = url;
  // A late answer to an earlier URL carries an older number and is dropped.
  const quint64 request = ++request_;
  showImage(QImage());
  if (url.isEmpty()) return;
  QPointer<QuadThumbnail> self(this);
  ThumbnailLoader::instance().load(QUrl(url), this, [self, request](const QImage& image) {
    if (self && request == self->request_) self->showImage(image);
  });
}

void QuadThumbnail::showImage(const QImage& image) {
  default_ = image.isNull();
  image_ = default_ ? QImage(QStringLiteral(":/images/corvane/ic_device_default.png")) : image;
  resizeEvent(nullptr);
}

void QuadThumbnail::resizeEvent(QResizeEvent*) {
  if (image_.isNull() || width() < 2 || height() < 2) return;
  // The default picture keeps its proportions inside the box; a snapshot fills it.
  const auto mode = default_ ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding;
  const QSize target = default_ ? size() * 3 / 4 : size();
  QPixmap pm = QPixmap::fromImage(image_.scaled(target, mode, Qt::SmoothTransformation));
  // Crops evenly about the centre: a scaled picture 160 wide in a box 100 wide loses 30 pixels on
  // each side.
  if (!default_) pm = pm.copy((pm.width() - width()) / 2, (pm.height() - height()) / 2, width(), height());
  setPixmap(pm);
}
