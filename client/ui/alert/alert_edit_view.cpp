/*
 * Shows a live controller's alarms as a grid of cells that can be marked, above a bar whose
 * buttons call the controller directly. The marks live in the controller's alarms, and the grid's
 * selection is a copy of them. A press changes the selection, the handler passes the changed row
 * to the controller, and its selectionChanged brings the new marks back through the model to
 * showMarks(). Cell sizes are worked out by hand in layoutGrid().
 */
#include "ui/alert/alert_edit_view.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "generated/l10n.h"
#include "kit/scale.h"
#include "ui/alert/alarm_list_model.h"
#include "ui/alert/alarm_list_view.h"
#include "ui/alert/alert_live_controller.h"

namespace {

// The grid's selection is the cells' marks: a press, the space key or an assistive technology's
// toggle turns one cell's mark; a drag over cells changes nothing.
class EditGrid : public AlarmListView {
 public:
  using AlarmListView::AlarmListView;

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override {
    // In multi-selection mode the view would go on toggling cells while the mouse moves with the
    // button held. The event can be null when no input caused the call, so it is tested before its
    // type is read.
    if (event && event->type() == QEvent::MouseMove) return QItemSelectionModel::NoUpdate;
    return AlarmListView::selectionCommand(index, event);
  }
};

}  // namespace

AlertEditView::AlertEditView(AlertLiveController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("alertEditView"));
  model_ = new AlarmListModel(AlarmListModel::Kind::Grid, this);
  grid_ = new EditGrid(this);
  grid_->setObjectName(QStringLiteral("alertEditGrid"));
  grid_->setModel(model_);
  // layoutGrid() casts the grid's delegate to this type without a check, so the two must change
  // together.
  grid_->setItemDelegate(new AlarmItemDelegate(AlarmListModel::Kind::Grid, grid_));
  grid_->setViewMode(QListView::IconMode);
  grid_->setResizeMode(QListView::Adjust);
  grid_->setMovement(QListView::Static);
  grid_->setSelectionMode(QAbstractItemView::MultiSelection);
  grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Always shown, so the width layoutGrid() takes off for the bar holds for short and long lists
  // alike.
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid_->setFrameShape(QFrame::NoFrame);
  grid_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));

  selectAll_ = new QPushButton(S::current().me_select_all(), this);
  selectAll_->setObjectName(QStringLiteral("alertSelectAll"));
  selectAll_->setFlat(true);
  download_ = new QToolButton(this);
  download_->setObjectName(QStringLiteral("alertDownload"));
  download_->setIcon(QIcon(QStringLiteral(":/images/corvane/ic_download_white.png")));
  download_->setAutoRaise(true);
  download_->setToolTip(S::current().play_title_download());
  download_->setAccessibleName(S::current().play_title_download());
  delete_ = new QToolButton(this);
  delete_->setObjectName(QStringLiteral("alertDelete"));
  delete_->setIcon(QIcon(QStringLiteral(":/images/corvane/ic_delete_white.png")));
  delete_->setAutoRaise(true);
  delete_->setToolTip(S::current().play_title_delete());
  delete_->setAccessibleName(S::current().play_title_delete());
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(12, 4, 12, 4);
  bar->addWidget(selectAll_);
  bar->addStretch(1);
  bar->addWidget(download_);
  bar->addSpacing(16);
  bar->addWidget(delete_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 0, 0);
  column->addWidget(grid_, 1);
  column->addLayout(bar);

  auto showList = [this] {
    // The model takes the list first because showMarks() reads its rows and marks from there.
    model_->setAlarms(controller_->shownAlarmList());
    showMarks();
    layoutGrid();
  };
  // Runs only after the bar is built, as layoutGrid() also styles the three buttons.
  showList();
  connect(controller_, &AlertLiveController::shownAlarmListChanged, this, showList);
  connect(controller_, &AlertLiveController::selectionChanged, this, [this] {
    model_->refreshMarks();
    showMarks();
  });
  // Pressing unmarked row 3 puts it in `on` while its MarkedRole is still false, so select(3)
  // marks it. Pressing it again puts it in `off` with the mark true, and select(3) clears it.
  connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& on, const QItemSelection& off) {
            if (showingMarks_) return;
            // A cell whose mark differs from its new selection state was turned by the user.
            for (const QModelIndex& i : on.indexes())
              if (!i.data(AlarmListModel::MarkedRole).toBool()) controller_->select(i.row());
            for (const QModelIndex& i : off.indexes())
              if (i.data(AlarmListModel::MarkedRole).toBool()) controller_->select(i.row());
          });
  connect(selectAll_, &QPushButton::clicked, controller_, &AlertLiveController::selectAll);
  connect(download_, &QToolButton::clicked, controller_, &AlertLiveController::downloadAlert);
  connect(delete_, &QToolButton::clicked, controller_, &AlertLiveController::deleteAlert);
}

void AlertEditView::showMarks() {
  QItemSelection marked;
  for (int row = 0; row < model_->rowCount(); ++row) {
    const QModelIndex i = model_->index(row);
    if (i.data(AlarmListModel::MarkedRole).toBool()) marked.select(i, i);
  }
  showingMarks_ = true;
  // Replaces the whole selection in one step: with rows 1 and 2 selected and marks on 1 and 3, row
  // 2 is dropped and row 3 added. The selection model emits during this call, so the flag is up
  // while the handler runs.
  grid_->selectionModel()->select(marked, QItemSelectionModel::ClearAndSelect);
  showingMarks_ = false;
}

void AlertEditView::resizeEvent(QResizeEvent*) { layoutGrid(); }

void AlertEditView::showEvent(QShowEvent*) { layoutGrid(); }

void AlertEditView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xFF1F2427));  // covers the player
}

void AlertEditView::layoutGrid() {
  // Four columns, cells 8 wide to 7 high, 24 between columns and 12 between rows (design units).
  const Scale& s = Scale::instance();
  const int gapX = s.wi(24), gapY = s.hi(12);
  // From the view's own width: the grid's viewport is not laid out while the view is hidden.
  const int usable = width() - 12 - grid_->verticalScrollBar()->sizeHint().width() - 1;
  // With a width of 1000, a scroll bar of 16 and a gap of 24, usable is 971 and a cell is (971 -
  // 96) / 4 = 218 wide and 190 high; four slots take 968 and fit. A width of 0 falls back to cells
  // of 40 by 35.
  const int cellW = qMax(40, (usable - 4 * gapX) / 4);  // each grid slot holds a cell and its gap
  const int cellH = cellW * 7 / 8;
  static_cast<AlarmItemDelegate*>(grid_->itemDelegate())->setItemSize(QSize(cellW, cellH));
  grid_->setGridSize(QSize(cellW + gapX, cellH + gapY));
  grid_->setSpacing(0);
  grid_->doItemsLayout();
  const QString style = QStringLiteral("color: white; background: transparent; font-size: %1px; border: none;").arg(s.spi(12));
  selectAll_->setStyleSheet(style);
  download_->setIconSize(QSize(s.wi(20), s.wi(20)));
  delete_->setIconSize(QSize(s.wi(20), s.wi(20)));
}
