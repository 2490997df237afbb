#include "ui/common/card_button.h"

#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QKeyEvent>

#include "config/theme.h"

namespace {

// The stock interface of a checkable button toggles the state on its own, past the owner's model;
// here every action is the click, and the state is the owner's.
class CardButtonAccessible : public QAccessibleWidget {
 public:
  explicit CardButtonAccessible(CardButton* card) : QAccessibleWidget(card, card->accessibleRole()) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = card()->isChecked();
    return s;
  }
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (card()->isEnabled()) names = QStringList{pressAction(), toggleAction()} + names;
    return names;
  }
  void doAction(const QString& name) override {
    if (name != pressAction() && name != toggleAction()) return QAccessibleWidget::doAction(name);
    if (card()->isEnabled()) card()->click();
  }

 private:
  CardButton* card() const { return static_cast<CardButton*>(widget()); }
};

QAccessibleInterface* cardButtonAccessible(const QString&, QObject* object) {
  auto* card = qobject_cast<CardButton*>(object);
  return card ? new CardButtonAccessible(card) : nullptr;
}

}  // namespace

CardButton::CardButton(QAccessible::Role role, QWidget* parent) : QAbstractButton(parent), role_(role) {
  static const bool accessible = (QAccessible::installFactory(cardButtonAccessible), true);
  Q_UNUSED(accessible);
  setCheckable(true);
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
}

CardButton::~CardButton() { delete ring_; }

void CardButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void CardButton::focusInEvent(QFocusEvent* event) {
  QAbstractButton::focusInEvent(event);
  if (ring_) return;
  // A sibling laid over the card, so the card's children do not hide it.
  ring_ = new QFocusFrame(this);
  QPalette palette = ring_->palette();
  palette.setColor(QPalette::WindowText, QColor(Theme::primary));
  ring_->setPalette(palette);
  ring_->setWidget(this);
}

void CardButton::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  delete ring_;
}
