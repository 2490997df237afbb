// Shows a plug-in's pixel-buffer texture: the latest picture, scaled into a 16:9 box centred in
// the widget on black, repainted whenever the plug-in marks a new frame available.
#pragma once

#include <QImage>
#include <QWidget>

namespace nimbra::host {

class QtHost;

class TextureView : public QWidget {
  Q_OBJECT
 public:
  explicit TextureView(QtHost* host, QWidget* parent = nullptr);

  // 0 shows nothing.
  void setTextureId(qint64 textureId);
  qint64 textureId() const { return textureId_; }
  // The picture last copied from the texture (null before the first frame).
  const QImage& picture() const { return picture_; }
  // The 16:9 box the picture is drawn into, for the current size.
  QRect pictureRect() const;

 signals:
  // A new picture was copied in (the live view hides its loading indicator on the first).
  void frameShown(qint64 textureId);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void onFrameAvailable(qint64 textureId);

  QtHost* host_;
  qint64 textureId_ = 0;
  QImage picture_;
};

}  // namespace nimbra::host
