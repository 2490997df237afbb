/*
 * Shows the camera accounts' cards in a modal sheet and passes clicks, the typed name and "Done"
 * to the dialog's controller, which holds the state. A card click goes to addCamera; the
 * controller's cameraListChanged then resets the model, and rebuildCards reads the rows back into
 * the cards. "Done" stores the group, runs the caller's callback and closes the sheet, and the
 * sheet's closed signal removes the controller from the registry. Model and dialog hold the
 * controller through a QPointer, so both notice when it has gone first.
 */
#include "ui/quad/quad_add_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "config/theme.h"
#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "kit/scale.h"
#include "ui/common/modal_sheet.h"
#include "ui/common/tip.h"
#include "ui/quad/device_base.h"
#include "ui/quad/quad_add_controller.h"
#include "ui/quad/quad_slot_key.h"
#include "ui/quad/quad_thumbnail.h"
#include "utils/toast_util.h"

// ---- model -------------------------------------------------------------------------------------

QuadCameraListModel::QuadCameraListModel(QuadAddController* controller, QObject* parent)
    : QAbstractListModel(parent), controller_(controller) {
  // The model keeps no copy of the cards, so a change is told as a full reset; views read the
  // controller's list again, and the dialog rebuilds on modelReset.
  connect(controller, &QuadAddController::cameraListChanged, this, [this] {
    beginResetModel();
    endResetModel();
  });
}

int QuadCameraListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent has no children because the list is flat. A deleted controller also gives 0
  // rows, which data() relies on.
  return parent.isValid() || !controller_ ? 0 : static_cast<int>(controller_->cameraList().size());
}

QVariant QuadCameraListModel::data(const QModelIndex& index, int role) const {
  // The rowCount() check covers a deleted controller too: with 0 rows no row passes, so
  // controller_ is not dereferenced below.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const QuadDeviceInfo& card = controller_->cameraList()[static_cast<size_t>(index.row())];
  const Base* base = deviceBase(&card.deviceInfo);
  switch (role) {
    case DeviceIdRole: return card.deviceInfo.deviceId;
    case Qt::DisplayRole:
    case NameRole: return quadCameraName(&card.deviceInfo, card.deviceInfo.deviceId);
    case SlotRole: return card.no;
    // A camera without a base part yields an empty URL rather than a null access.
    case SnapshotUrlRole: return base ? base->snapshotUrl() : QString();
    default: return {};
  }
}

QHash<int, QByteArray> QuadCameraListModel::roleNames() const {
  return {{DeviceIdRole, "deviceId"}, {NameRole, "name"}, {SlotRole, "no"}, {SnapshotUrlRole, "snapshotUrl"}};
}

// ---- camera card -------------------------------------------------------------------------------

QuadItem::QuadItem(const QString& deviceId, QWidget* parent)
    : CardButton(QAccessible::CheckBox, parent), deviceId_(deviceId) {
  setObjectName(QStringLiteral("quadItem_") + deviceId);
  // The click is sent on with the camera's id, so the receiver need not know which card or row it
  // came from.
  connect(this, &QAbstractButton::clicked, this, [this] { emit activated(deviceId_); });
  thumb_ = new QuadThumbnail(this);
  name_ = new QLabel(this);
  name_->setObjectName(QStringLiteral("quadItemName"));
  name_->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(QColor(Theme::textDark).name()));
  badge_ = new QLabel(this);
  badge_->setObjectName(QStringLiteral("quadItemBadge"));
  // The fixed 16 by 16 size goes with the 8px radius in set(): half the side, so the badge is
  // drawn as a circle.
  badge_->setFixedSize(16, 16);
  badge_->setAlignment(Qt::AlignCenter);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(name_, 1);
  row->addWidget(badge_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  column->addWidget(thumb_, 1);
  column->addLayout(row);
}

// Derives the whole look from `no`, so it serves new and kept cards alike. Slot 2 gives a checked
// card with a disc reading 3 and the slot's title as description; -1 clears the check, the number
// and the description and leaves the ring.
void QuadItem::set(const QString& name, int no, const QString& snapshotUrl) {
  name_->setText(name);
  setAccessibleName(name);
  setAccessibleDescription(no < 0 ? QString() : QuadSlotKey::title(no));
  setChecked(no >= 0);
  thumb_->setSnapshotUrl(snapshotUrl);
  badge_->setText(no < 0 ? QString() : QString::number(no + 1));
  badge_->setStyleSheet(no < 0 ? QStringLiteral("border: 1px solid #b0bec5; border-radius: 8px; background: transparent;")
                               : QStringLiteral("border-radius: 8px; background: %1; color: white; font-size: 10px;")
                                     .arg(QColor(Theme::primary).name()));
}

QString QuadItem::badgeText() const { return badge_->text(); }

// ---- dialog ------------------------------------------------------------------------------------

ModalSheet* QuadAddDialog::open(QWidget* anchor, const std::optional<QString>& name,
                                std::shared_ptr<CameraAccount> account, std::function<void()> saved) {
  auto& registry = ControllerRegistry::instance();
  // Registered before the dialog is built, because the dialog's constructor reads the name, the
  // save state and the camera list from it.
  auto* controller = registry.put<QuadAddController>(
      [name, account] {
        return std::make_unique<QuadAddController>(name, account, [](const QString& t) { NmbToast::showTip(t); });
      },
      QuadAddController::kTag);
  auto* dialog = new QuadAddDialog(controller, std::move(saved));
  auto* sheet = new ModalSheet(anchor, dialog);
  // Connected before the sheet opens. The handler captures nothing and finds the controller by its
  // tag, so it does not depend on the dialog still existing.
  QObject::connect(sheet, &ModalSheet::closed, [] {
    ControllerRegistry::instance().remove<QuadAddController>(QuadAddController::kTag);
  });
  sheet->open();
  return sheet;
}

// Builds the widgets, connects them, and only then fills in the controller's state. The model is a
// child of the dialog and goes with it.
QuadAddDialog::QuadAddDialog(QuadAddController* controller, std::function<void()> saved, QWidget* parent)
    : QFrame(parent), controller_(controller), saved_(std::move(saved)), model_(new QuadCameraListModel(controller, this)) {
  setObjectName(QStringLiteral("quadAddDialog"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#quadAddDialog { background: white; border-radius: 6px; }"));
  const S& s = S::current();
  const Scale& sc = Scale::instance();
  // The size has to be fixed this early: rebuildCards() at the end of the constructor computes the
  // card size from width(), before any layout pass.
  setFixedSize(sc.wi(432), sc.hi(360));

  auto* title = new QLabel(s.quadScreen_creatGroup(), this);
  title->setObjectName(QStringLiteral("quadAddTitle"));
  title->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 14px;").arg(QColor(Theme::textDark).name()));
  close_ = new QPushButton(QStringLiteral("\u2715"), this);
  close_->setObjectName(QStringLiteral("quadAddClose"));
  close_->setFlat(true);
  close_->setCursor(Qt::PointingHandCursor);
  setTip(close_, QStringLiteral("Close"));
  close_->setStyleSheet(QStringLiteral("QPushButton { border: none; font-size: 14px; color: #607d8b; }"));
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(title, 1);
  titleRow->addWidget(close_);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("quadAddCameras"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The bar is shown even when the cards fit, so the width left for them does not depend on their
  // number; rebuildCards() subtracts it unconditionally.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* gridBox = new QWidget;
  grid_ = new QGridLayout(gridBox);
  grid_->setContentsMargins(0, 0, 6, 0);
  grid_->setSpacing(10);
  // Keeps a few cards together at the top instead of spreading their rows over the scroll area's
  // height.
  grid_->setAlignment(Qt::AlignTop);
  grid_->setColumnStretch(0, 1);
  grid_->setColumnStretch(1, 1);
  scroll->setWidget(gridBox);

  nameField_ = new QLineEdit(this);
  nameField_->setObjectName(QStringLiteral("quadGroupNameField"));
  nameField_->setPlaceholderText(s.quadScreen_creatGroupName());
  nameField_->setAccessibleName(s.quadScreen_creatGroupName());
  done_ = new QPushButton(s.common_done(), this);
  done_->setObjectName(QStringLiteral("quadAddDone"));
  done_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 4px;"
                                      " padding: 5px 18px; } QPushButton:disabled { background: #b0bec5; }")
                           .arg(QColor(Theme::primary).name()));
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(nameField_, 1);
  bottom->addWidget(done_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 10, 16, 14);
  column->setSpacing(10);
  column->addLayout(titleRow);
  column->addWidget(scroll, 1);
  column->addLayout(bottom);

  connect(close_, &QPushButton::clicked, this, &QuadAddDialog::closeSheet);
  connect(done_, &QPushButton::clicked, this, &QuadAddDialog::done);
  // The field's text however it was set: typed, pasted, or through the accessibility interface.
  connect(nameField_, &QLineEdit::textChanged, controller, &QuadAddController::setName);
  // The way back from controller to field. The comparison matters while typing: setText() moves
  // the cursor to the end, so writing back the same text would make the cursor jump after an edit
  // in the middle.
  connect(controller, &QuadAddController::nameChanged, this, [this](const QString& text) {
    if (nameField_->text() != text) nameField_->setText(text);
  });
  connect(controller, &QuadAddController::canSaveChanged, done_, &QPushButton::setEnabled);
  // Listens to the model rather than to the controller, so the model has finished its reset when
  // the rows are read.
  connect(model_, &QAbstractItemModel::modelReset, this, &QuadAddDialog::rebuildCards);

  // The controller starts with its dialog.
  nameField_->setText(controller->name());
  // canSaveChanged only tells of later changes, so the starting state is read here once.
  done_->setEnabled(controller->canSave());
  rebuildCards();
}

// Brings the grid in line with the model in one of two ways: cards are updated in place while
// their number matches the rows, and otherwise all are deleted and made anew. Grid item n belongs
// to model row n, in both paths.
void QuadAddDialog::rebuildCards() {
  // The same cameras: only the badges changed, so the cards stay and show the new state.
  if (grid_->count() == model_->rowCount()) {
    for (int row = 0; row < model_->rowCount(); ++row) {
      const QModelIndex i = model_->index(row);
      if (auto* card = qobject_cast<QuadItem*>(grid_->itemAt(row)->widget()))
        card->set(i.data(QuadCameraListModel::NameRole).toString(), i.data(QuadCameraListModel::SlotRole).toInt(),
                  i.data(QuadCameraListModel::SnapshotUrlRole).toString());
    }
    // Returning here also spares the card that was clicked: this can run inside that card's own
    // clicked signal, where deleting it would destroy the sender. Focus and tab order stay as they
    // are.
    return;
  }
  // takeAt() hands over the layout item but the item does not own its widget, so both are deleted,
  // the widget first while the item can still name it.
  while (QLayoutItem* item = grid_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const QMargins m = layout()->contentsMargins();
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Half of what is left after the margins, the scroll bar and the gap. With a width of 432 and a
  // 16 pixel bar: (432 - 16 - 16 - 16 - 6 - 10) / 2 = 184, which gives a card height of 184 /
  // 1.66, rounded to 111.
  const int cardWidth =
      (width() - m.left() - m.right() - scrollBar - grid_->contentsMargins().right() - grid_->spacing()) / 2;
  for (int row = 0; row < model_->rowCount(); ++row) {
    const QModelIndex i = model_->index(row);
    const QString id = i.data(QuadCameraListModel::DeviceIdRole).toString();
    // Made without a parent; adding it to the grid below makes it a child of the scrolled box.
    auto* card = new QuadItem(id);
    card->set(i.data(QuadCameraListModel::NameRole).toString(), i.data(QuadCameraListModel::SlotRole).toInt(),
              i.data(QuadCameraListModel::SnapshotUrlRole).toString());
    connect(card, &QuadItem::activated, this, [this](const QString& deviceId) {
      if (controller_) controller_->addCamera(deviceId);
    });
    // Two to a row, each about 1.66 times as wide as high (the name row below the picture).
    card->setFixedHeight(qRound(cardWidth / 1.66));
    // Row 5, for example, lands in grid row 2, column 1.
    grid_->addWidget(card, row / 2, row % 2);
  }
  // Tab goes as the dialog reads, top to bottom; the cards, made last, would otherwise come last.
  QWidget* previous = close_;
  for (int i = 0; i < grid_->count(); ++i) {
    // Both widgets must already be in the same window for this, so the chain is built after all
    // cards have been added to the grid.
    QWidget::setTabOrder(previous, grid_->itemAt(i)->widget());
    previous = grid_->itemAt(i)->widget();
  }
  // With no cards `previous` is still the close button, so the chain then runs from it straight to
  // the name field.
  QWidget::setTabOrder(previous, nameField_);
  QWidget::setTabOrder(nameField_, done_);
}

// Stores, tells the caller, then closes, in that order: the callback finds the group already
// stored, and closing comes last because it removes the controller.
void QuadAddDialog::done() {
  if (!controller_ || !controller_->canSave()) return;
  if (!controller_->createOrUpdateGroup()) return;  // refused: the dialog stays as it is
  if (saved_) saved_();
  closeSheet();
}

// Inside a sheet, closing goes through the sheet, whose closed handler from open() removes the
// controller. A dialog used without a sheet has no such handler and removes it here itself.
void QuadAddDialog::closeSheet() {
  if (auto* sheet = qobject_cast<ModalSheet*>(parentWidget())) sheet->close();
  else ControllerRegistry::instance().remove<QuadAddController>(QuadAddController::kTag);
}
