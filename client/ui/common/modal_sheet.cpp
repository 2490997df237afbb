/*
 * Lays a dim widget over the anchor's window and disables the window's other direct children while
 * it is up. open() fits the sheet to the window and records in blocked_ what it disables;
 * closeEvent() and the destructor both run unblock(), which enables just those again. An event
 * filter on the window refits the sheet when the window is resized.
 */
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
  // Modal for every way in, not only the mouse: what lies under the sheet takes neither the
  // keyboard focus nor an assistive technology's press until the sheet is gone.
  if (QWidget* window = parentWidget()) {
    for (QWidget* other : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // Passive layers (a toast) stay as they are.
      if (other == this || !other->isEnabled() || other->isWindow() ||
          other->testAttribute(Qt::WA_TransparentForMouseEvents))
        continue;
      // Widgets already disabled were skipped above, so unblock() does not enable what someone
      // else had turned off.
      other->setEnabled(false);
      blocked_ << other;
    }
  }
  show();
  raise();
  setFocus();
}

void ModalSheet::unblock() {
  for (const QPointer<QWidget>& other : std::as_const(blocked_))
    if (other) other->setEnabled(true);
  // With the list empty a second call does nothing, as when the destructor follows closeEvent().
  blocked_.clear();
}

ModalSheet::~ModalSheet() { unblock(); }

void ModalSheet::place() {
  if (parentWidget()) setGeometry(parentWidget()->rect());
  const QSize size = box_->size();
  // Centres the box: 300 x 200 in an 800 x 600 sheet goes to (250, 200).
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
  // Runs before closed() is emitted, so a slot can already give the focus to a widget that was
  // blocked.
  unblock();
  emit closed();
  event->accept();
}
