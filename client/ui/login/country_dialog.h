#pragma once

#include <QDialog>

class LoginController;
class QLineEdit;
class QListWidget;

// The modal region dialog: a search field and the list of regions; a pick sets the sign-in
// screen's region. Its state (search text, shown list) belongs to the sign-in controller.
class CountryDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CountryDialog(QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void fillList();

  LoginController* controller_;
  QWidget* box_;
  QLineEdit* search_;
  QListWidget* list_;
};
