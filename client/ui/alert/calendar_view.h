#pragma once

#include <QDate>
#include <QDateTime>
#include <QWidget>
#include <functional>

class AlertLiveController;
class QHBoxLayout;
class QLabel;

// One day of the calendar: weekday or "Today", the day of the month, a dot for a day with alarms.
class CalendarItemView : public QWidget {
  Q_OBJECT
 public:
  explicit CalendarItemView(QWidget* parent);
  void setCell(const QDate& date, const QString& topLine, const QString& day, bool selected, bool hasRecords);
  QDate date() const { return date_; }
  QString topLine() const { return top_; }
  bool isMarkedSelected() const { return selected_; }
  bool hasDot() const { return dot_; }

 signals:
  void tapped(const QDate& date);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QDate date_;
  QString top_, day_;
  bool selected_ = false, dot_ = false;
};

// The seven-day calendar over the page: month header and the seven day cells.
class CalendarView : public QWidget {
  Q_OBJECT
 public:
  CalendarView(AlertLiveController* controller, std::function<QDateTime()> now, QWidget* parent);
  QList<CalendarItemView*> cells() const { return cells_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void refresh();
  AlertLiveController* controller_;
  std::function<QDateTime()> now_;
  QWidget* panel_;
  QLabel* left_;
  QLabel* right_;
  QList<CalendarItemView*> cells_;
};
