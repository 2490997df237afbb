/*
 * Pixels are fetched only on a frame notice: onFrameAvailable copies the matching texture into
 * picture_, and paintEvent draws that copy, so other repaints need no plug-in call.
 */
#include "texture_view.h"

#include <QPainter>

#include "qt_host.h"

namespace nimbra::host {

TextureView::TextureView(QtHost* host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName("textureView");
  // Qt no longer erases the background, so paintEvent must fill the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(host_, &QtHost::frameAvailable, this, &TextureView::onFrameAvailable);
}

void TextureView::setTextureId(qint64 textureId) {
  if (textureId == textureId_) return;
  textureId_ = textureId;
  // Without this the old texture's picture would stay up until the new id's first notice.
  picture_ = QImage();
  update();
}

QRect TextureView::pictureRect() const {
  int w = width();
  int h = w * 9 / 16;
  // Too tall, so height decides: 800x400 gives h 450, then h 400, w 711, x 44.
  if (h > height()) {
    h = height();
    w = h * 16 / 9;
  }
  return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void TextureView::onFrameAvailable(qint64 textureId) {
  if (textureId == 0 || textureId != textureId_) return;
  bool copied = host_->engine().CopyTexture(
      textureId, static_cast<size_t>(width()), static_cast<size_t>(height()),
      [this](const uint8_t* rgba, size_t w, size_t h) {
        // Copy out at once: the plug-in's buffer is only ours during this call.
        picture_ = QImage(rgba, static_cast<int>(w), static_cast<int>(h), static_cast<qsizetype>(w * 4),
                          QImage::Format_RGBA8888)
                       .copy();
      });
  // A failed copy leaves the previous picture showing.
  if (!copied) return;
  update();
  emit frameShown(textureId);
}

void TextureView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!picture_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), picture_);
  }
}

}  // namespace nimbra::host
