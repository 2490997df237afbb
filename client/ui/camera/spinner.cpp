/*
 * Turns an arc by repainting on a 40 ms timer that runs only between the show and hide events, so
 * a hidden spinner causes no wake-ups.
 */
#include "ui/camera/spinner.h"

#include <QPainter>

Spinner::Spinner(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setInterval(40);
  connect(&timer_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 12) % 360;
    update();
  });
}

void Spinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int side = qMin(width(), height());
  const qreal pen = qMax(2.0, side / 10.0);
  QRectF r((width() - side) / 2.0 + pen, (height() - side) / 2.0 + pen, side - 2 * pen, side - 2 * pen);
  p.setPen(QPen(colour_, pen, Qt::SolidLine, Qt::RoundCap));
  // drawArc counts in sixteenths of a degree, counter-clockwise, so the negated angle turns the
  // arc clockwise: 12 degrees gives a start of -192.
  p.drawArc(r, -angle_ * 16, 270 * 16);
}

void Spinner::showEvent(QShowEvent*) { timer_.start(); }
void Spinner::hideEvent(QHideEvent*) { timer_.stop(); }
