#include "ui/common/modal_sheet.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ModalSheet::ModalSheet(QWidget* anchor, QWidget* box) : QWidget(anchor ? anchor->window() : nullptr), box_(box) {
  setObjectName(QStringLiteral("modalSheet"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  box_->setParent(this);
  if (parentWidget()) parentWidget()->installEventFilter(this);
}

void ModalSheet::open() {
  place();
  show();
  raise();
  setFocus();
}

void ModalSheet::place() {
  if (parentWidget()) setGeometry(parentWidget()->rect());
  const QSize size = box_->size();
  box_->move((width() - size.width()) / 2, (height() - size.height()) / 2);
}

void ModalSheet::mousePressEvent(QMouseEvent* event) {
  if (!box_->geometry().contains(event->position().toPoint())) close();
  event->accept();
}

void ModalSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return void(close());
  QWidget::keyPressEvent(event);
}

void ModalSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 0x8A));
}

bool ModalSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void ModalSheet::closeEvent(QCloseEvent* event) {
  emit closed();
  event->accept();
}
