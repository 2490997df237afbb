// A card that is pressed as a button is: by a click anywhere on it but on its own controls, by
// Space or Enter while it has the keyboard focus (reached with Tab; a click leaves the focus where
// it was, in a text field say), and by the press action of assistive technology, which reads it
// under its accessible name. Whether it is on (the group shown, a camera in the group) is set by
// its owner from the model and never flipped by the press itself; assistive technology reads it as
// a check box's or a radio button's state.
#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QPointer>

class QFocusFrame;

class CardButton : public QAbstractButton {
  Q_OBJECT
 public:
  // `role`: QAccessible::CheckBox, or QAccessible::RadioButton for one card of many that is on.
  explicit CardButton(QAccessible::Role role, QWidget* parent = nullptr);
  ~CardButton() override;
  QAccessible::Role accessibleRole() const { return role_; }

 protected:
  // The card draws nothing itself: its style sheet's background and its children show it.
  void paintEvent(QPaintEvent*) override {}
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void nextCheckState() override {}

 private:
  QAccessible::Role role_;
  QPointer<QFocusFrame> ring_;  // while focused: a ring around the card, over its children
};
