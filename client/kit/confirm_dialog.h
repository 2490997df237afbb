#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// A modal confirmation: a bold, centred title and two buttons side by side, "confirm" on the
// primary colour and "cancel" on grey. accepted() on confirm, rejected() on cancel or close.
class ConfirmDialog : public QDialog {
  Q_OBJECT
 public:
  ConfirmDialog(const QString& title, const QString& confirmText, const QString& cancelText,
                QWidget* parent = nullptr);

  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  QPushButton* confirm_;
  QPushButton* cancel_;
};
