// Flat icon buttons of the live views' bars and overlays, with the icon's file name kept as the
// "iconName" property (tests read which icon shows).
#pragma once

#include <QIcon>
#include <QPushButton>

#include "ui/common/tip.h"

inline QPushButton* iconButton(const QString& name, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  return b;
}

// `name` below images/corvane/.
inline void setIcon(QPushButton* b, const char* name) {
  b->setIcon(QIcon(QStringLiteral(":/images/corvane/") + QLatin1String(name)));
  b->setProperty("iconName", QString::fromLatin1(name));
}
