/*
 * Shows the alarm survey at the left and, at the right, one of three widgets in a stack: the
 * selected camera's page, the empty notice or a blank. The AlertController holds the state; its
 * signals refill the list, move the mark or replace the page, while clicks and the menu only call
 * the controller. Each change of survey or page ends in showRight(), which picks the visible
 * widget from the current state.
 */
#include "ui/alert/alert_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "kit/scale.h"
#include "ui/alert/alarm_list_model.h"
#include "ui/alert/alarm_list_view.h"
#include "ui/alert/alert_controller.h"
#include "ui/alert/alert_live_view.h"
#include "ui/alert/full_screen_flag.h"
#include "ui/common/empty_view.h"

// The controller may already hold a survey and a selection from an earlier view. The constructor
// therefore connects the signals and then also loads the present state by hand, through
// showSurvey() and rebuildPage().
AlertView::AlertView(AlertServices services, FullScreenFlag* fullScreen, QWidget* parent)
    : QWidget(parent), services_(services), fullScreen_(fullScreen) {
  setObjectName(QStringLiteral("alertView"));
  controller_ = ControllerRegistry::instance().put<AlertController>(
      [services] { return std::make_unique<AlertController>(services); });

  left_ = new QWidget(this);
  left_->setObjectName(QStringLiteral("alertSurveyPanel"));
  header_ = new QLabel(left_);
  header_->setObjectName(QStringLiteral("alertSummary"));
  header_->setWordWrap(true);
  spinner_ = new QProgressBar(left_);
  spinner_->setObjectName(QStringLiteral("alertSurveyLoading"));
  // A range of 0 to 0 makes Qt draw a busy indicator instead of a percentage.
  spinner_->setRange(0, 0);
  spinner_->setTextVisible(false);
  model_ = new AlarmListModel(AlarmListModel::Kind::Survey, this);
  list_ = new AlarmListView(left_);
  list_->setObjectName(QStringLiteral("alertSurveyList"));
  list_->setModel(model_);
  list_->setItemDelegate(new AlarmItemDelegate(AlarmListModel::Kind::Survey, list_));
  // The highlighted row comes from the model's marked index, which follows the controller, so the
  // view's own selection is switched off.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  auto* leftLayout = new QVBoxLayout(left_);
  leftLayout->setContentsMargins(8, 8, 8, 0);
  leftLayout->addWidget(header_);
  leftLayout->addWidget(spinner_, 0, Qt::AlignHCenter);
  leftLayout->addWidget(list_, 1);

  right_ = new QStackedWidget(this);
  right_->setObjectName(QStringLiteral("alertPageSlot"));
  empty_ = new EmptyView(S::current().alert_empty_tips(), right_);
  empty_->setObjectName(QStringLiteral("alertEmpty"));
  right_->addWidget(empty_);
  unknown_ = new QWidget(right_);
  unknown_->setObjectName(QStringLiteral("alertSurveyUnknown"));
  right_->addWidget(unknown_);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(left_);
  row->addWidget(right_, 1);

  // Controller -> view.
  spinner_->setVisible(controller_->isLoading());
  connect(controller_, &AlertController::isLoadingChanged, spinner_, &QWidget::setVisible);
  connect(controller_, &AlertController::surveyListChanged, this, &AlertView::showSurvey);
  connect(controller_, &AlertController::selectedIndexChanged, model_, &AlarmListModel::setMarkedIndex);
  connect(controller_, &AlertController::pageChanged, this, &AlertView::rebuildPage);
  left_->setVisible(!fullScreen_->isFullScreen());
  connect(fullScreen_, &FullScreenFlag::changed, left_, [this](bool on) { left_->setVisible(!on); });

  // View -> controller.
  connect(list_, &QListView::clicked, controller_, [this](const QModelIndex& i) { controller_->select(i.row()); });
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("alertSurveyMenu"));
    menu.setMinimumWidth(Scale::instance().wi(150));
    menu.addAction(QStringLiteral("refresh"), controller_, &AlertController::initAlertSurver);
    // A scroll area reports the menu position in viewport coordinates, hence the mapping through
    // viewport().
    menu.exec(list_->viewport()->mapToGlobal(at));
  });

  showSurvey();
  rebuildPage();
  applyScale();
  connect(&Scale::instance(), &Scale::changed, this, &AlertView::applyScale);
}

void AlertView::showSurvey() {
  const auto& list = controller_->surveyList();
  // No count before a survey has answered: a cloud that cannot be reached is not "0 devices".
  header_->setText(controller_->hasSurvey() ? S::current().alert_summary_count(static_cast<int>(list.size()))
                                            : QString());
  // The list goes in before the mark, so that the index refers to the new rows.
  model_->setAlarms(list);
  model_->setMarkedIndex(controller_->selectedIndex());
  showRight();
}

void AlertView::showRight() {
  // The blank stays when there is neither a page to show nor an answered survey. A page counts
  // only while the survey lists cameras: with an empty list and an answered survey, the empty
  // notice wins even if page_ is set.
  QWidget* shown = unknown_;
  if (page_ && !controller_->surveyList().empty()) shown = page_;
  else if (controller_->hasSurvey()) shown = empty_;
  right_->setCurrentWidget(shown);
}

// Replaces the page instead of updating it, since device and date are given to AlertLiveView at
// construction. An empty device id means no page, and showRight() then falls back to the notice or
// the blank.
void AlertView::rebuildPage() {
  if (page_) {
    // Removing the page from the stack leaves it a child of right_, so it still has to be deleted.
    // deleteLater() waits for the event loop, which matters if a call from the page itself led
    // here. page_ is cleared at once because showRight() tests it.
    right_->removeWidget(page_);
    page_->hide();
    page_->deleteLater();
    page_ = nullptr;
  }
  const QString device = controller_->pageDeviceId();
  if (!device.isEmpty()) {
    page_ = new AlertLiveView(device, controller_->pageDate(), services_, fullScreen_, right_);
    right_->addWidget(page_);
  }
  showRight();
}

void AlertView::applyScale() {
  const Scale& s = Scale::instance();
  left_->setFixedWidth(s.wi(220));
  header_->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(QColor(0xFF263238).name()).arg(s.spi(11)));
  spinner_->setFixedSize(s.wi(60), 4);
  // The cast holds because the constructor installs an AlarmItemDelegate and nothing here replaces
  // it.
  auto* delegate = static_cast<AlarmItemDelegate*>(list_->itemDelegate());
  const int scrollBar = list_->verticalScrollBar()->sizeHint().width();
  // The 16 is the layout's left and right margin of 8 each. Room for the scroll bar is always
  // kept, so rows fit whether or not it shows: with a panel of 220 and a bar of 14, a row is 190
  // wide.
  delegate->setItemSize(QSize(s.wi(220) - 16 - scrollBar, s.hi(132)));
  // Lays the rows out again with the delegate's new item size.
  list_->doItemsLayout();
}
