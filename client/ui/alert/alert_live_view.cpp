/*
 * Builds the alert page of one camera: a title bar, a day bar, and an area where player, edit
 * grid, calendar and loading mark lie on top of each other. The constructor puts an
 * AlertLiveController in the registry and hands it to the parts. Clicks go to the controller, and
 * the widgets change only when its signals come back. Full screen hides both bars through the
 * shared FullScreenFlag. The layers have no layout of their own, so placeLayers() sets them
 * whenever the area is resized.
 */
#include "ui/alert/alert_live_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QTransform>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "kit/scale.h"
#include "ui/alert/alert_edit_view.h"
#include "ui/alert/alert_live_controller.h"
#include "ui/alert/alert_logic.h"
#include "ui/alert/alert_play_view.h"
#include "ui/alert/calendar_view.h"
#include "ui/alert/full_screen_flag.h"
#include "utils/date_util.h"

namespace {
const QString kArrow = QStringLiteral(":/images/corvane/ic_arrow_down_white.png");
const QColor kPageBackground(0xFF1F2427);
const QColor kBarBackground(0xFF2A3034);
}  // namespace

SortPopMenu::SortPopMenu(AlertLiveController* controller, QWidget* parent)
    : QToolButton(parent), controller_(controller) {
  setObjectName(QStringLiteral("sortPopMenu"));
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setLayoutDirection(Qt::RightToLeft);  // the arrow follows the label
  setIcon(QIcon(kArrow));
  setAutoRaise(true);
  // A click opens the menu at once; the button has no action of its own.
  setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("sortMenu"));
  for (const QString& code : controller_->getSortTypes()) {
    QAction* item = menu->addAction(alert::sortLabel(code));
    item->setData(code);
    // The controller is the context object, so the connection ends with it. The item belongs to
    // the button's menu and cannot fire after the button is gone.
    connect(item, &QAction::triggered, controller_, [this, code] { controller_->changeSort(code); });
  }
  setMenu(menu);
  // sortTypeChanged reports only later changes, so the current type is read once here.
  refresh();
  connect(controller_, &AlertLiveController::sortTypeChanged, this, &SortPopMenu::refresh);
}

void SortPopMenu::refresh() { setText(alert::sortLabel(controller_->sortType())); }

AlertLiveView::AlertLiveView(const QString& deviceId, const QString& firstDate, const AlertServices& services,
                             FullScreenFlag* fullScreen, QWidget* parent)
    : QWidget(parent), fullScreen_(fullScreen) {
  setObjectName(QStringLiteral("alertLiveView"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kPageBackground);
  setPalette(pal);
  // The bars and layers below take this pointer, so it comes first. AlertController removes the
  // previous page's controller from the registry before it asks for a new page.
  controller_ = ControllerRegistry::instance().put<AlertLiveController>(
      [deviceId, firstDate, services] { return std::make_unique<AlertLiveController>(deviceId, firstDate, services); });

  // Title bar: the camera's name and the edit switch.
  titleBar_ = new QWidget(this);
  titleBar_->setObjectName(QStringLiteral("alertTitleBar"));
  name_ = new QLabel(alert::deviceName(deviceId), titleBar_);
  name_->setObjectName(QStringLiteral("alertDeviceName"));
  editSwitch_ = new QToolButton(titleBar_);
  editSwitch_->setObjectName(QStringLiteral("alertEditSwitch"));
  editSwitch_->setAutoRaise(true);
  auto* titleRow = new QHBoxLayout(titleBar_);
  titleRow->setContentsMargins(12, 4, 12, 4);
  titleRow->addWidget(name_, 1);
  titleRow->addWidget(editSwitch_);

  // Day bar: the day with the calendar arrow, and the filter.
  dayBar_ = new QWidget(this);
  dayBar_->setObjectName(QStringLiteral("alertDayBar"));
  dayBar_->setAutoFillBackground(true);
  QPalette barPal = dayBar_->palette();
  barPal.setColor(QPalette::Window, kBarBackground);
  dayBar_->setPalette(barPal);
  dateButton_ = new QToolButton(dayBar_);
  dateButton_->setObjectName(QStringLiteral("alertDateButton"));
  dateButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  dateButton_->setLayoutDirection(Qt::RightToLeft);
  dateButton_->setAutoRaise(true);
  auto* dayRow = new QHBoxLayout(dayBar_);
  dayRow->setContentsMargins(12, 2, 12, 2);
  // Absolute: the buttons run right to left inside (label, then arrow), the bar does not.
  dayRow->addWidget(dateButton_, 1, Qt::AlignAbsolute | Qt::AlignLeft);
  // Without a filter no menu is made, which is why applyScale() tests sortMenu_. The stretch in
  // its place has the same factor, so the date button keeps its half of the bar.
  if (alert::supportsFilter(deviceId)) {
    sortMenu_ = new SortPopMenu(controller_, dayBar_);
    dayRow->addWidget(sortMenu_, 1, Qt::AlignAbsolute | Qt::AlignRight);
  } else {
    dayRow->addStretch(1);
  }

  // The area under the bars: player at the bottom, then edit grid, calendar and loading mark.
  area_ = new QWidget(this);
  area_->setObjectName(QStringLiteral("alertPageArea"));
  // The column layout sizes area_ but not the layers inside it, so its resize events are watched
  // to place them.
  area_->installEventFilter(this);
  player_ = new AlertPlayView(controller_, services, fullScreen_, area_);
  edit_ = new AlertEditView(controller_, area_);
  calendar_ = new CalendarView(controller_, services.now, area_);
  loading_ = new QProgressBar(area_);
  loading_->setObjectName(QStringLiteral("alertListLoading"));
  // An empty range makes the bar show a busy animation instead of a percentage.
  loading_->setRange(0, 0);
  loading_->setTextVisible(false);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(titleBar_);
  column->addWidget(dayBar_);
  column->addWidget(area_, 1);

  // Controller -> view.
  auto showEditing = [this](bool editing) {
    edit_->setVisible(editing);
    if (editing) {
      editSwitch_->setIcon({});
      editSwitch_->setText(S::current().common_cancel());
      // The tooltip explains the bare icon and is dropped when the button shows text. The
      // accessible name is set in both states, as an icon alone gives a screen reader nothing to
      // say.
      editSwitch_->setToolTip({});
      editSwitch_->setAccessibleName(S::current().common_cancel());
    } else {
      editSwitch_->setText({});
      editSwitch_->setIcon(QIcon(QStringLiteral(":/images/corvane/ic_edit_white.png")));
      editSwitch_->setToolTip(QStringLiteral("Edit"));
      editSwitch_->setAccessibleName(QStringLiteral("Edit"));
    }
  };
  showEditing(controller_->isEditing());
  connect(controller_, &AlertLiveController::isEditingChanged, this, showEditing);
  calendar_->setVisible(controller_->isCalendarOpen());
  connect(controller_, &AlertLiveController::isCalendarOpenChanged, calendar_, &QWidget::setVisible);
  // The controller's first initAlertList() switches loading on before this view is connected, so
  // the present state is read as well as the later changes. The other states here are handled the
  // same way.
  loading_->setVisible(controller_->isLoading());
  connect(controller_, &AlertLiveController::isLoadingChanged, loading_, &QWidget::setVisible);
  connect(controller_, &AlertLiveController::selectedDateChanged, this, &AlertLiveView::showDate);
  // onInit() creates this animation, so the controller must have been started by now.
  connect(controller_->dateAnimController(), &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { turnArrow(v.toReal()); });
  auto showBars = [this](bool full) {
    titleBar_->setVisible(!full);
    dayBar_->setVisible(!full);
  };
  showBars(fullScreen_->isFullScreen());
  connect(fullScreen_, &FullScreenFlag::changed, this, showBars);

  // View -> controller.
  connect(editSwitch_, &QToolButton::clicked, controller_, &AlertLiveController::toggleEdit);
  connect(dateButton_, &QToolButton::clicked, controller_, &AlertLiveController::tonggleChangeDatePop);

  showDate();
  // No animation has run yet, so the arrow is set straight to its end position.
  turnArrow(controller_->isCalendarOpen() ? 1.0 : 0.0);
  applyScale();
  connect(&Scale::instance(), &Scale::changed, this, &AlertLiveView::applyScale);
}

// A date that cannot be formatted leaves the button without text.
void AlertLiveView::showDate() { dateButton_->setText(formatCdate(controller_->selectedDate()).value_or(QString())); }

void AlertLiveView::turnArrow(qreal progress) {
  // Half a turn anticlockwise while the calendar opens.
  const QPixmap arrow(kArrow);
  if (arrow.isNull()) return;
  // Each step turns a fresh copy of the upright image, so the angles do not add up: progress 0.5
  // gives -90 degrees and 1.0 gives -180, the arrow upside down.
  dateButton_->setIcon(QIcon(arrow.transformed(QTransform().rotate(-180.0 * progress), Qt::SmoothTransformation)));
}

bool AlertLiveView::eventFilter(QObject* watched, QEvent* event) {
  // placeLayers() uses all four layers, so they must exist before the area is first resized. The
  // event is only observed and still reaches the area.
  if (watched == area_ && event->type() == QEvent::Resize) placeLayers();
  return QWidget::eventFilter(watched, event);
}

void AlertLiveView::placeLayers() {
  const QRect all = area_->rect();
  player_->setGeometry(all);
  edit_->setGeometry(all);
  calendar_->setGeometry(all);
  const QSize bar(Scale::instance().wi(80), 4);
  // Centred just under the bars: in an area 400 wide, a mark 80 wide starts at (400 - 80) / 2 =
  // 160.
  loading_->setGeometry(QRect(QPoint((all.width() - bar.width()) / 2, 2), bar));
  // Each raise() puts its widget on top, so this order leaves the loading mark above the calendar,
  // the calendar above the edit grid, and the player at the bottom.
  edit_->raise();
  calendar_->raise();
  loading_->raise();
}

void AlertLiveView::applyScale() {
  const Scale& s = Scale::instance();
  name_->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: %1px;").arg(s.spi(14)));
  const QString white = QStringLiteral("QToolButton { color: white; font-size: %1px; border: none; }").arg(s.spi(12));
  // The added rule sets only the weight; colour and size still come from the shared one.
  editSwitch_->setStyleSheet(white + QStringLiteral("QToolButton { font-weight: bold; }"));
  editSwitch_->setIconSize(QSize(s.wi(18), s.wi(18)));
  dateButton_->setStyleSheet(white);
  dateButton_->setIconSize(QSize(s.wi(12), s.wi(12)));
  if (sortMenu_) {
    // The button already shows its own arrow icon, so the style's menu mark is hidden.
    sortMenu_->setStyleSheet(white + QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    sortMenu_->setIconSize(QSize(s.wi(12), s.wi(12)));
  }
  // The bars are fixed in height, and the area takes the rest through its stretch factor.
  titleBar_->setFixedHeight(s.hi(40));
  dayBar_->setFixedHeight(s.hi(32));
}
