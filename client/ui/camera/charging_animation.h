// A looping vector animation (the charging battery of a card), rendered with rlottie.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace rlottie {
class Animation;
}

class ChargingAnimation : public QWidget {
  Q_OBJECT
 public:
  // `resource`: the animation's JSON in the application's resources (":/images/corvane/...").
  ChargingAnimation(const QString& resource, QWidget* parent = nullptr);
  ~ChargingAnimation() override;

  bool isLoaded() const { return animation_ != nullptr; }
  size_t frameCount() const;
  const QImage& currentFrame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void renderFrame();

  std::unique_ptr<rlottie::Animation> animation_;
  QTimer timer_;
  size_t frameNo_ = 0;
  QImage frame_;
};
