/*
 * Paints the side bar's tab items and the sign-out layer by hand. A tab item keeps a selected flag
 * with two icons and two colours, and its setters only ask for a repaint. The overlay has no
 * layout to place it: it filters its parent's events to follow its size, and a timer that runs
 * between showEvent and hideEvent turns the ring.
 */
#include "ui/home/home_widgets.h"

#include <QEvent>
#include <QPainter>
#include <QTimerEvent>

#include "kit/scale.h"

NimbraHomeTabItem::NimbraHomeTabItem(const QString& label, const QString& icon, const QString& selectedIcon,
                                     QWidget* parent)
    : QAbstractButton(parent),
      icon_(icon),
      selectedIcon_(selectedIcon),
      normal_(QColor::fromRgba(0xCC95A5AD)),
      selectedColor_(QColor::fromRgba(0xFF0078FF)) {
  setText(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void NimbraHomeTabItem::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void NimbraHomeTabItem::setLabelColors(QColor normal, QColor selected) {
  normal_ = normal;
  selectedColor_ = selected;
  update();
}

QSize NimbraHomeTabItem::sizeHint() const {
  const Scale& s = Scale::instance();
  return QSize(s.wi(72), qMax(40, s.hi(24) + s.spi(8) * 2 + s.hi(16)));
}

void NimbraHomeTabItem::paintEvent(QPaintEvent*) {
  const Scale& s = Scale::instance();
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const int iconSide = qMax(12, qRound(s.r(24)));
  QFont f = font();
  f.setPixelSize(s.spi(8));
  const int textHeight = QFontMetrics(f).height();
  // Centres the icon, a gap of 2 and the text as one block: with height 56, icon 24 and text 10,
  // top is 10.
  const int top = (height() - iconSide - textHeight - 2) / 2;
  // An item made without a selected icon, such as settings, keeps its normal icon in both states.
  const QPixmap& pix = selected_ && !selectedIcon_.isNull() ? selectedIcon_ : icon_;
  p.drawPixmap(QRect((width() - iconSide) / 2, top, iconSide, iconSide), pix);
  p.setFont(f);
  p.setPen(selected_ ? selectedColor_ : normal_);
  p.drawText(QRect(0, top + iconSide + 2, width(), textHeight), Qt::AlignHCenter | Qt::AlignTop, text());
}

BusyOverlay::BusyOverlay(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("logoutOverlay"));
  setAttribute(Qt::WA_NoSystemBackground);
  parent->installEventFilter(this);
  setGeometry(parent->rect());
  hide();
}

void BusyOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(0, 0, 0, 0x8A));
  const int side = qMax(24, qRound(Scale::instance().r(36)));
  QRectF ring(0, 0, side, side);
  ring.moveCenter(QRectF(rect()).center());
  QPen pen(Qt::white, qMax(2.0, side / 9.0));
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // drawArc counts in sixteenths of a degree and counter-clockwise, so the negative start turns
  // the three-quarter arc clockwise.
  p.drawArc(ring, -angle_ * 16, 270 * 16);
}

void BusyOverlay::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_) return QWidget::timerEvent(event);
  // At 33 ms a tick, 12 degrees make a full turn in 30 ticks, about one second.
  angle_ = (angle_ + 12) % 360;
  update();
}

bool BusyOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void BusyOverlay::showEvent(QShowEvent*) {
  raise();
  if (!timer_) timer_ = startTimer(33);
}

void BusyOverlay::hideEvent(QHideEvent*) {
  if (timer_) killTimer(timer_);
  timer_ = 0;
}
