#pragma once

#include <QObject>
#include <QSizeF>

// Screen-size adaptation from the design size 960 x 540: lengths scale with the window, font
// sizes follow the width ratio. Views that size themselves from it re-apply on `changed`.
class Scale : public QObject {
  Q_OBJECT
 public:
  static constexpr qreal designWidth = 960;
  static constexpr qreal designHeight = 540;

  static Scale& instance();

  // The current window size in logical pixels (the window reports every resize).
  void setWindowSize(const QSizeF& size);
  QSizeF windowSize() const { return size_; }

  qreal w(qreal designLength) const { return designLength * size_.width() / designWidth; }
  qreal h(qreal designLength) const { return designLength * size_.height() / designHeight; }
  qreal r(qreal designLength) const { return designLength * qMin(scaleW(), scaleH()); }
  qreal sp(qreal designFontSize) const { return designFontSize * scaleW(); }
  int wi(qreal designLength) const { return qRound(w(designLength)); }
  int hi(qreal designLength) const { return qRound(h(designLength)); }
  int spi(qreal designFontSize) const { return qMax(1, qRound(sp(designFontSize))); }

 signals:
  void changed();

 private:
  qreal scaleW() const { return size_.width() / designWidth; }
  qreal scaleH() const { return size_.height() / designHeight; }
  QSizeF size_{designWidth, designHeight};
};
