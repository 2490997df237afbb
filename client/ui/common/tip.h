// What a control is called: for the user's pointer (its tooltip) and for assistive technology (its
// accessible name), the same text.
#pragma once

#include <QString>
#include <QWidget>

inline void setTip(QWidget* w, const QString& text) {
  w->setToolTip(text);
  w->setAccessibleName(text);
}
