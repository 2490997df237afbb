// The video surface: the plug-in's texture in a 16:9 box centred on a dark background.
#pragma once

#include <QWidget>

class CameraController;
namespace nimbra::host {
class QtHost;
class TextureView;
}  // namespace nimbra::host

class VideoPlayView : public QWidget {
  Q_OBJECT
 public:
  // Without a host (tests of the pane alone) the box stays empty.
  VideoPlayView(CameraController* controller, nimbra::host::QtHost* host, QWidget* parent = nullptr);

  int renderWidth() const { return renderWidth_; }
  int renderHeight() const { return renderHeight_; }
  QRect boxRect() const;
  nimbra::host::TextureView* textureView() const { return texture_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  CameraController* controller_;
  nimbra::host::TextureView* texture_ = nullptr;
  int renderWidth_ = 0;
  int renderHeight_ = 0;
};
