#pragma once

#include <QWidget>

class QLabel;

// The empty state of a pane: an image and a text, centred on white.
class EmptyView : public QWidget {
  Q_OBJECT
 public:
  explicit EmptyView(const QString& text, QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const;

 private:
  void applyScale();
  QLabel* image_;
  QLabel* label_;
};
