/*
 * Draws a strip of seven day cells under a month header, on a translucent layer that covers the
 * page. The controller owns the selected date and the days with records. A tapped cell only passes
 * its date to changeDate(), and the highlight moves when selectedDateChanged brings refresh()
 * round. refresh() recomputes all the cells from the clock and the controller, so the widgets are
 * made once and reused for other dates.
 */
#include "ui/alert/calendar_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "config/theme.h"
#include "kit/scale.h"
#include "ui/alert/alert_live_controller.h"
#include "ui/alert/alert_logic.h"

CalendarItemView::CalendarItemView(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

// Replaces everything the cell shows, and with it the date that tapped() will send. The object
// name follows the date, so a cell is found by its day and not by its position in the row.
void CalendarItemView::setCell(const QDate& date, const QString& topLine, const QString& day, bool selected,
                               bool hasRecords) {
  date_ = date;
  top_ = topLine;
  day_ = day;
  selected_ = selected;
  dot_ = hasRecords;
  setObjectName(QStringLiteral("calendarCell_") + alert::toCdate(date));
  setAccessibleName(topLine + QLatin1Char(' ') + day);
  update();
}

void CalendarItemView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Scale& s = Scale::instance();
  if (selected_) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));  // the selected day is lighter
    p.drawRoundedRect(rect().adjusted(2, 2, -2, -2), 6, 6);
  }
  // The height is split by percentages: the top line ends at 35, the day fills 35 to 75 and the
  // dot is centred at 85. For a cell 60 high that gives 0 to 21, 21 to 45 and a centre at 51.
  const int h = height();
  QFont f = font();
  f.setPixelSize(s.spi(10));
  p.setFont(f);
  p.setPen(QColor(0xFFB0BEC5));
  p.drawText(QRect(0, 0, width(), h * 35 / 100), Qt::AlignHCenter | Qt::AlignBottom, top_);
  f.setBold(true);
  f.setPixelSize(s.spi(14));
  // The painter keeps its own copy of the font, so the changed one has to be set again.
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, h * 35 / 100, width(), h * 40 / 100), Qt::AlignCenter, day_);
  if (dot_) {
    // The radius grows with the cell but never falls below 2: a height of 60 gives 2, a height of
    // 96 gives 4.
    const int r = qMax(2, h / 24);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Theme::primary));
    p.drawEllipse(QPoint(width() / 2, h * 85 / 100), r, r);
  }
}

void CalendarItemView::mouseReleaseEvent(QMouseEvent* e) {
  // The widget pressed also receives the release when the pointer has left it, so dragging off a
  // cell cancels the tap.
  if (rect().contains(e->position().toPoint())) emit tapped(date_);
}

CalendarView::CalendarView(AlertLiveController* controller, std::function<QDateTime()> now, QWidget* parent)
    : QWidget(parent), controller_(controller), now_(std::move(now)) {
  setObjectName(QStringLiteral("calendarView"));
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("calendarPanel"));
  // A plain child widget does not paint its background by itself; with this set, Qt fills it with
  // the palette's Window colour, which is changed just below.
  panel_->setAutoFillBackground(true);
  QPalette pal = panel_->palette();
  pal.setColor(QPalette::Window, QColor(0xFF2A3034));
  panel_->setPalette(pal);
  left_ = new QLabel(panel_);
  left_->setObjectName(QStringLiteral("calendarMonthLeft"));
  right_ = new QLabel(panel_);
  right_->setObjectName(QStringLiteral("calendarMonthRight"));
  auto* header = new QHBoxLayout;
  header->addWidget(left_);
  header->addWidget(right_);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  for (int i = 0; i < 7; ++i) {
    auto* cell = new CalendarItemView(panel_);
    connect(cell, &CalendarItemView::tapped, controller_, &AlertLiveController::changeDate);
    row->addWidget(cell, 1);
    cells_ << cell;
  }
  auto* column = new QVBoxLayout(panel_);
  column->addLayout(header);
  column->addLayout(row, 1);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel_);
  // The stretch keeps the panel at the top and leaves the rest of the layer to the translucent
  // fill.
  outer->addStretch(1);
  connect(controller_, &AlertLiveController::recordDatesChanged, this, &CalendarView::refresh);
  connect(controller_, &AlertLiveController::selectedDateChanged, this, &CalendarView::refresh);
  refresh();
}

void CalendarView::showEvent(QShowEvent*) { refresh(); }  // the days move on with the clock

void CalendarView::refresh() {
  const Scale& s = Scale::instance();
  const QString style = QStringLiteral("color: white; font-size: %1px;").arg(s.spi(12));
  const alert::CalendarHeader head = alert::calendarHeader(controller_->selectedDate());
  left_->setText(head.left);
  right_->setText(head.right);
  left_->setStyleSheet(style);
  right_->setStyleSheet(style);
  // Without a right-hand text the left label is centred and the other hidden; with both, they sit
  // at opposite edges.
  left_->setAlignment(head.right.isEmpty() ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
  right_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  right_->setVisible(!head.right.isEmpty());
  // An empty clock function falls back to the system clock.
  const auto cells = alert::calendarCells(now_ ? now_() : QDateTime::currentDateTime(), controller_->selectedDate(),
                                          controller_->recordDates());
  // Bounded by both lists, so neither is read past its end if their lengths differ.
  for (size_t i = 0; i < cells.size() && int(i) < cells_.size(); ++i) {
    const auto& c = cells[i];
    cells_[int(i)]->setCell(c.date, c.topLine, c.day, c.selected, c.hasRecords);
  }
  panel_->setFixedHeight(s.hi(96));
}

void CalendarView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 140));  // the translucent layer over the page
}

void CalendarView::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();  // the layer keeps taps away from the player below; only the day bar closes it
}
