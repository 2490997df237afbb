// What a control is called: for the user's pointer (its tooltip) and for assistive technology (its
// accessible name), the same text.
#pragma once

#include <QString>
#include <QWidget>

// For a control of which a screen shows several, one per group, camera or slot, the name also says
// which `subject` it acts on, since a screen reader reads it away from its place on the screen.
// Set again with the same texts, it tells assistive technology of no change.
inline void setTip(QWidget* w, const QString& text, const QString& subject = {}) {
  const QString name = subject.isEmpty() ? text : text + QStringLiteral(": ") + subject;
  if (w->accessibleName() == name && w->toolTip() == text) return;
  w->setToolTip(text);
  w->setAccessibleName(name);
}
