// The viewing-time limit's overlay at the bottom of a video area: a dark row with the tip icon,
// "Stop after Ns" (or "Have stopped") and "Continue", and above it the long explanation while the
// tip is open. Shared by the live view and the quad slots; the owner feeds it its state.
#pragma once

#include <QObject>
#include <QRect>

class QLabel;
class QPushButton;
class QWidget;

class ViewingLimitPanel : public QObject {
  Q_OBJECT
 public:
  // Its widgets are children of `area`, named prefix + "Notice", "TipButton", "Text", "Continue"
  // and "TipBox".
  ViewingLimitPanel(QWidget* area, const QString& namePrefix);

  // `shown`: the limit applies and 60 s or less are left.
  void show(bool shown, int countdown, bool tipOpen);
  // Sizes from the screen scale: the row's text and the explanation's font in design units.
  void applyScale(int textDesign, int tipDesign);
  // Centred at the bottom of `area`, `margin` above its edge, and on top of the other overlays.
  void place(const QRect& area, int margin);
  // Where a screen shows several panels (one per camera), the buttons' names also say for which.
  void setSubject(const QString& subject);
  QWidget* notice() const { return notice_; }
  QLabel* tipBox() const { return tipBox_; }

 signals:
  void tipClicked();
  void continueClicked();

 private:
  QWidget* notice_;
  QPushButton* tip_;
  QLabel* text_;
  QPushButton* continue_;
  QLabel* tipBox_;
};
