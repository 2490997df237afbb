/*
 * Gives the application fixed colours in two ways: a palette for what Qt draws from palette roles,
 * and a style sheet for buttons and line edits. The line edit's corner radius follows the scale.
 */
#include "config/theme.h"

#include <QApplication>
#include <QPalette>

#include "kit/scale.h"

namespace Theme {

QString styleSheet() {
  const Scale& s = Scale::instance();
  const QString primaryName = QColor(primary).name();
  // %1 becomes "#0078ff" in both places, and the radius stays at least 1 px even if s.r(2) rounds
  // to 0.
  return QStringLiteral(
             "QPushButton { background: %1; color: white; border: none; border-radius: 4px;"
             " padding: 4px 12px; }"
             "QPushButton:disabled { background: #b0c4d8; color: #eef3f8; }"
             "QLineEdit { border: 1px solid grey; border-radius: %2px; padding: 4px 6px;"
             " background: white; color: black; lineedit-password-character: 8226; }"
             "QLineEdit:focus { border: 2px solid %1; }")
      .arg(primaryName)
      .arg(qMax(1, qRound(s.r(2))));
}

void apply(QApplication& app) {
  QPalette p = app.palette();
  // setColor without a colour group covers the active, inactive and disabled states alike.
  p.setColor(QPalette::Window, Qt::white);
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::WindowText, Qt::black);
  p.setColor(QPalette::Text, Qt::black);
  p.setColor(QPalette::ButtonText, Qt::white);
  p.setColor(QPalette::Button, QColor(primary));
  p.setColor(QPalette::Highlight, QColor(primary));
  p.setColor(QPalette::HighlightedText, Qt::white);
  app.setPalette(p);
  app.setStyleSheet(styleSheet());
}

}  // namespace Theme
