/*
 * Shows the camera groups as cards on the left and the chosen group's four slots on the right. The
 * cards follow the list model: a reset builds them again, a data change only refills them. The
 * slots follow the controller's list and index signals, and rebuildSlots() replaces only those
 * whose key changed, so the other videos run on. Clicks go to the controller or open the group
 * dialog, and what they change comes back through these signals. The constructor builds the fixed
 * frame first, because the rebuild methods fill it.
 */
#include "ui/quad/quad_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "config/theme.h"
#include "generated/l10n.h"
#include "kit/scale.h"
#include "ui/common/empty_view.h"
#include "ui/common/modal_sheet.h"
#include "ui/common/tip.h"
#include "ui/quad/quad_add_dialog.h"
#include "ui/quad/quad_controller.h"
#include "ui/quad/quad_group_card.h"
#include "ui/quad/quad_group_list_model.h"
#include "ui/quad/quad_live_view.h"

namespace {

// Takes a widget off the screen and out of the widget tree now, and deletes it once control is
// back in the event loop: it may be the very widget whose click is being handled (a card's delete
// icon), and whatever else still holds it for the current event (accessibility included) must
// find it alive.
void retire(QWidget* widget) {
  // Null is accepted: when the slots are first filled there is no earlier widget to retire.
  if (!widget) return;
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

}  // namespace

QuadView::QuadView(QuadController* controller, std::shared_ptr<CameraAccount> account, nimbra::host::QtHost* host,
                   QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      account_(std::move(account)),
      host_(host),
      model_(new QuadGroupListModel(controller, this)) {
  setObjectName(QStringLiteral("quadView"));
  const S& s = S::current();

  // ---- left column ----
  column_ = new QWidget(this);
  column_->setObjectName(QStringLiteral("quadColumn"));
  column_->setAttribute(Qt::WA_StyledBackground);
  column_->setStyleSheet(QStringLiteral("#quadColumn { background: white; }"));
  heading_ = new QLabel(s.home_quad(), column_);
  heading_->setObjectName(QStringLiteral("quadHeading"));
  auto* scroll = new QScrollArea(column_);
  scroll->setObjectName(QStringLiteral("quadGroupList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* cardsBox = new QWidget;
  cardsBox->setObjectName(QStringLiteral("quadGroupCards"));
  cardsBox->setStyleSheet(QStringLiteral("#quadGroupCards { background: white; }"));
  cards_ = new QVBoxLayout(cardsBox);
  cards_->setContentsMargins(8, 4, 8, 8);
  cards_->setSpacing(8);
  create_ = new QPushButton(s.quadScreen_creatGroup(), cardsBox);
  create_->setObjectName(QStringLiteral("quadCreateGroup"));
  create_->setCursor(Qt::PointingHandCursor);
  // The button and the stretch after it must stay the last two items, since rebuildCards() clears
  // the layout down to a count of two.
  cards_->addWidget(create_);
  cards_->addStretch();
  scroll->setWidget(cardsBox);
  auto* columnLayout = new QVBoxLayout(column_);
  columnLayout->setContentsMargins(0, 10, 0, 0);
  columnLayout->setSpacing(6);
  columnLayout->addWidget(heading_);
  columnLayout->addWidget(scroll, 1);

  // ---- right area ----
  right_ = new QStackedWidget(this);
  empty_ = new EmptyView(s.quadScreen_creatGroup(), right_);
  empty_->setObjectName(QStringLiteral("quadEmpty"));
  auto* pane = new QWidget(right_);
  pane->setObjectName(QStringLiteral("quadPane"));
  // The order matters: page 0 is the empty view and page 1 the slots, and both rebuild methods
  // choose the page by these numbers.
  right_->addWidget(empty_);
  right_->addWidget(pane);

  auto* titleBar = new QWidget(pane);
  titleBar->setObjectName(QStringLiteral("quadTitleBar"));
  titleBar->setAttribute(Qt::WA_StyledBackground);
  titleBar->setStyleSheet(QStringLiteral("#quadTitleBar { background: %1; }").arg(QColor(Theme::labelDark).name()));
  groupTitle_ = new QLabel(titleBar);
  groupTitle_->setObjectName(QStringLiteral("quadGroupTitle"));
  edit_ = new QPushButton(titleBar);
  edit_->setObjectName(QStringLiteral("quadEditGroup"));
  edit_->setIcon(QIcon(QStringLiteral(":/images/corvane/ic_edit_white.png")));
  edit_->setFlat(true);
  edit_->setCursor(Qt::PointingHandCursor);
  edit_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  auto* titleRow = new QHBoxLayout(titleBar);
  titleRow->setContentsMargins(12, 0, 8, 0);
  titleRow->addWidget(groupTitle_, 1);
  titleRow->addWidget(edit_);
  titleBar->setFixedHeight(32);

  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(2);
  // The cells stay for the life of the view. rebuildSlots() swaps only the widget inside a cell,
  // so the grid keeps its shape.
  for (int no = 0; no < 4; ++no) {
    auto* cell = new QWidget(pane);
    cell->setObjectName(QStringLiteral("quadCell%1").arg(no));
    auto* cellLayout = new QVBoxLayout(cell);
    cellLayout->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(cell, no / 2, no % 2);  // 0 1 / 2 3
    grid->setRowStretch(no / 2, 1);
    grid->setColumnStretch(no % 2, 1);
    cells_[static_cast<size_t>(no)] = cell;
  }
  auto* paneLayout = new QVBoxLayout(pane);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  paneLayout->setSpacing(2);
  paneLayout->addWidget(titleBar);
  paneLayout->addLayout(grid, 1);
  pane->setStyleSheet(QStringLiteral("#quadPane { background: #1f2326; }"));
  pane->setAttribute(Qt::WA_StyledBackground);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(column_);
  row->addWidget(right_, 1);

  // View -> controller.
  connect(create_, &QPushButton::clicked, this, [this] { openGroupDialog(std::nullopt); });
  // The group is looked up at the click, so the dialog opens for the one selected then; with none
  // selected, nothing happens.
  connect(edit_, &QPushButton::clicked, this, [this] {
    if (const QuadInfos* group = controller_->getCurrentQuadInfo()) openGroupDialog(group->name);
  });

  // Controller -> view.
  connect(model_, &QAbstractItemModel::modelReset, this, &QuadView::rebuildCards);
  connect(model_, &QAbstractItemModel::dataChanged, this, &QuadView::refreshCards);
  connect(controller_, &QuadController::quadListChanged, this, &QuadView::rebuildSlots);
  connect(controller_, &QuadController::currentIndexChanged, this, &QuadView::rebuildSlots);

  // Comes before rebuildCards(), which works out the card width from the column width set here.
  applyScale();
  connect(&Scale::instance(), &Scale::changed, this, &QuadView::applyScale);
  rebuildCards();
  rebuildSlots();
}

void QuadView::applyScale() {
  const Scale& s = Scale::instance();
  column_->setFixedWidth(s.wi(220));
  heading_->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: %2px; padding-left: 10px;")
                              .arg(QColor(Theme::textDark).name())
                              .arg(s.spi(14)));
  create_->setMinimumHeight(s.hi(32));
  create_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 4px;"
                                        " font-size: %2px; }")
                             .arg(QColor(Theme::primary).name())
                             .arg(s.spi(12)));
  groupTitle_->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: %1px;").arg(s.spi(12)));
}

void QuadView::rebuildCards() {
  // Every card but the "Create a group" button and the stretch goes.
  while (cards_->count() > 2) {
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately: the widget later, the item at once.
    QLayoutItem* item = cards_->takeAt(0);
    retire(item->widget());
    delete item;
  }
  for (int row = 0; row < model_->rowCount(); ++row) {
    auto* card = new QuadGroupCard(row, cards_->parentWidget());
    // Room for the scroll bar is set aside even while it is hidden, so cards don't change width
    // when it appears. A column of 220 with margins of 8 + 8 and a bar of 16 gives cards of 188.
    card->setFixedWidth(column_->width() - cards_->contentsMargins().left() - cards_->contentsMargins().right() -
                        style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    connect(card, &QuadGroupCard::activated, controller_, &QuadController::setCurrentIndex);
    // The name is read at the click, not when the card is made, because a data change can rename a
    // group while its card stays.
    connect(card, &QuadGroupCard::deleteClicked, this, [this](int index) {
      const QString name = model_->data(model_->index(index), QuadGroupListModel::NameRole).toString();
      controller_->deleteGroup(index, name);
    });
    // Inserting at the row number puts the cards in model order ahead of the button, and makes a
    // card's layout index equal its row, which refreshCards() relies on.
    cards_->insertWidget(row, card);
  }
  // Assistive technology reads a widget's children in the order they were made: the button goes
  // after the cards, where it shows.
  create_->raise();
  // New cards have only their row number; name, selection and snapshots are filled in here.
  refreshCards();
  right_->setCurrentIndex(controller_->quadList().empty() ? 0 : 1);
  orderFocus();
}

void QuadView::orderFocus() {
  // Tab goes as the screen reads: the cards (each with its delete icon), "Create a group", the
  // edit icon, then the slots in order; a widget made later would otherwise come last.
  QList<QWidget*> order;
  // Takes the widget itself first, then its descendants at any depth. The bit test also accepts
  // policies that include tab focus, such as StrongFocus, and leaves out click-only widgets.
  auto add = [&order](QWidget* top) {
    if (!top) return;
    if (top->focusPolicy() & Qt::TabFocus) order << top;
    for (QWidget* w : top->findChildren<QWidget*>())
      if (w->focusPolicy() & Qt::TabFocus) order << w;
  };
  // The button is reached here too, as the item after the cards. The stretch has no widget, which
  // is one reason add() must accept null.
  for (int i = 0; i < cards_->count(); ++i) add(cards_->itemAt(i)->widget());
  add(edit_);
  for (QWidget* slot : slotWidgets_) add(slot);
  // Links neighbours in pairs: for A, B, C it sets A before B, then B before C. With fewer than
  // two widgets the loop doesn't run.
  for (int i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void QuadView::refreshCards() {
  for (int row = 0; row < model_->rowCount(); ++row) {
    // If the model has more rows than there are cards, the index can land on the button; the cast
    // then gives null and the row is skipped.
    auto* card = qobject_cast<QuadGroupCard*>(cards_->itemAt(row)->widget());
    if (!card) continue;
    const QModelIndex i = model_->index(row);
    card->setName(i.data(QuadGroupListModel::NameRole).toString());
    card->setSelected(i.data(QuadGroupListModel::SelectedRole).toBool());
    card->setSnapshotUrls(i.data(QuadGroupListModel::SnapshotUrlsRole).toStringList());
  }
}

void QuadView::refreshTitle() {
  // Without a current group the title is cleared, and the tip below takes its subject from the
  // title just set.
  const QuadInfos* group = controller_->getCurrentQuadInfo();
  groupTitle_->setText(group ? group->name : QString());
  setTip(edit_, S::current().quadScreen_manageGroup(), groupTitle_->text());
}

QWidget* QuadView::buildDefaultWidget(int no) {
  auto* box = new QWidget(cells_[static_cast<size_t>(no)]);
  // rebuildSlots() recognises an empty slot's widget by the start of this name, so change both
  // together.
  box->setObjectName(QStringLiteral("quadPlaceholder%1").arg(no));
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(QStringLiteral("#quadPlaceholder%1 { background: #2b3033; }").arg(no));
  auto* add = new QPushButton(box);
  add->setObjectName(QStringLiteral("quadAddCamera%1").arg(no));
  add->setIcon(QIcon(QStringLiteral(":/images/corvane/ic_add_device.png")));
  add->setIconSize(QSize(40, 40));
  add->setFlat(true);
  add->setCursor(Qt::PointingHandCursor);
  add->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  setTip(add, S::current().quadScreen_add_camera(), QuadSlotKey::title(no));
  auto* text = new QLabel(S::current().quadScreen_add_camera(), box);
  text->setStyleSheet(QStringLiteral("color: #B0BEC5; font-size: 12px;"));
  auto* column = new QVBoxLayout(box);
  column->addStretch();
  column->addWidget(add, 0, Qt::AlignHCenter);
  column->addWidget(text, 0, Qt::AlignHCenter);
  column->addStretch();
  // The dialog opens for the whole group, whichever slot was clicked; the slot number isn't passed
  // on.
  connect(add, &QPushButton::clicked, this, [this] {
    if (const QuadInfos* group = controller_->getCurrentQuadInfo()) openGroupDialog(group->name);
  });
  return box;
}

void QuadView::rebuildSlots() {
  refreshTitle();
  right_->setCurrentIndex(controller_->quadList().empty() ? 0 : 1);
  for (int no = 0; no < 4; ++no) {
    const size_t i = static_cast<size_t>(no);
    // No key means an empty slot. The key includes the group name, so switching groups replaces a
    // filled slot even if the same camera sits there. If slot 0 keeps camera A while slot 1
    // changes from B to C, slot 0 is skipped below and only slot 1 gets a new view. An empty slot
    // that stays empty keeps its placeholder.
    const std::optional<QuadSlotKey> key = controller_->slotFor(no);
    // A slot that keeps its camera keeps its view (and its controller keeps playing).
    if (slotWidgets_[i] && key == slotKeys_[i] && (key || slotWidgets_[i]->objectName().startsWith("quadPlaceholder")))
      continue;
    if (slotWidgets_[i]) cells_[i]->layout()->removeWidget(slotWidgets_[i]);
    retire(slotWidgets_[i]);
    QWidget* content = nullptr;
    // Reached only for a slot that needs a new widget, so a slot kept above isn't opened again. If
    // no controller comes back, the placeholder is shown instead.
    if (QuadLiveController* slot = key ? controller_->openSlot(no) : nullptr) {
      content = new QuadLiveView(slot, host_, cells_[i]);
    } else {
      content = buildDefaultWidget(no);
    }
    cells_[i]->layout()->addWidget(content);
    slotWidgets_[i] = content;
    // Kept for the comparison in the next rebuild; it must match the widget stored just above.
    slotKeys_[i] = key;
  }
  orderFocus();
}

// A name opens that group for editing, and no name starts a new group. The callback only has the
// controller reload its list; the view isn't touched here but waits for the change signals.
ModalSheet* QuadView::openGroupDialog(const std::optional<QString>& name) {
  return QuadAddDialog::open(this, name, account_, [this] { controller_->loadQuadList(); });
}
