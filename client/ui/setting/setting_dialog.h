#pragma once

#include <QWidget>

class QLabel;
class SettingController;
class ModalSheet;

// The settings dialog: the download location with "Change", and "Go to check" for the local
// photo and video folders.
class SettingDialog : public QWidget {
  Q_OBJECT
 public:
  explicit SettingDialog(QWidget* parent = nullptr);
  // Shows the dialog modally over the window of `anchor`; returns its sheet.
  static ModalSheet* show(QWidget* anchor);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SettingController* controller_;
  QLabel* location_;
};
