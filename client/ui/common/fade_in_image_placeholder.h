#pragma once

#include <QImage>
#include <QWidget>

class QVariantAnimation;

// Shows an image; until it is decoded a placeholder of the given size stands in, then the image
// fades in. An image that is at hand at once shows without fading.
class FadeInImagePlaceholder : public QWidget {
  Q_OBJECT
 public:
  FadeInImagePlaceholder(const QString& imagePath, QSize size, int fadeMs = 500, QWidget* parent = nullptr);

  void setDisplaySize(QSize size);
  bool imageReady() const { return !image_.isNull(); }
  qreal opacity() const { return opacity_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  QSize sizeHint() const override { return size_; }

 private:
  void loaded(const QImage& image, bool atOnce);

  QString path_;
  QSize size_;
  int fadeMs_;
  QImage image_;
  qreal opacity_ = 0;
  QVariantAnimation* fade_ = nullptr;
};
