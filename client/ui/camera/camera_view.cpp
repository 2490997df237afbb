/*
 * Shows the camera list beside the live view and makes card widgets only for rows in or near the
 * visible part of the list. A model reset throws the cards away and starts again, while a data
 * change just refreshes the cards that exist. Scrolling, resizing, a new scale and a reset all end
 * in placeCards, which works out the wanted rows, deletes cards outside them and makes the missing
 * ones. The map from row to card is the state these paths share.
 */
#include "ui/camera/camera_view.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "config/theme.h"
#include "generated/l10n.h"
#include "kit/scale.h"
#include "ui/camera/camera_card.h"
#include "ui/camera/camera_controller.h"
#include "ui/camera/camera_list_model.h"
#include "ui/camera/device_live_view.h"
#include "ui/camera/spinner.h"

namespace {
// The card column's margins and the gap between cards.
constexpr int kSide = 8;
constexpr int kTop = 4;
constexpr int kBottom = 8;
constexpr int kGap = 8;
// Rows made beyond each edge of the view, so a short scroll shows cards already made.
constexpr int kRowsAhead = 4;
}  // namespace

CameraView::CameraView(CameraController* controller, nimbra::host::QtHost* host, QWidget* parent)
    : QWidget(parent), controller_(controller), model_(new CameraListModel(controller, this)) {
  setObjectName(QStringLiteral("cameraView"));

  column_ = new QWidget(this);
  column_->setObjectName(QStringLiteral("deviceColumn"));
  column_->setAttribute(Qt::WA_StyledBackground);
  column_->setStyleSheet(QStringLiteral("#deviceColumn { background: white; }"));
  header_ = new QLabel(column_);
  header_->setObjectName(QStringLiteral("deviceCount"));
  scroll_ = new QScrollArea(column_);
  scroll_->setObjectName(QStringLiteral("deviceList"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  cardsBox_ = new QWidget;
  cardsBox_->setObjectName(QStringLiteral("deviceCards"));
  cardsBox_->setStyleSheet(QStringLiteral("#deviceCards { background: white; }"));
  scroll_->setWidget(cardsBox_);
  // Both are watched because they matter in different ways: the box's width sets the width of the
  // cards, and the viewport's height sets how many rows are needed.
  cardsBox_->installEventFilter(this);
  scroll_->viewport()->installEventFilter(this);
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &CameraView::placeCards);
  loading_ = new Spinner(QColor(Theme::primary), column_);
  loading_->setObjectName(QStringLiteral("deviceListLoading"));

  auto* columnLayout = new QVBoxLayout(column_);
  columnLayout->setContentsMargins(0, 8, 0, 0);
  columnLayout->setSpacing(6);
  columnLayout->addWidget(header_);
  columnLayout->addWidget(scroll_, 1);

  live_ = new DeviceLiveView(controller_, host, this);
  connect(live_, &DeviceLiveView::fullScreenToggled, this, &CameraView::fullScreenToggled);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(column_);
  row->addWidget(live_, 1);

  connect(model_, &QAbstractItemModel::modelReset, this, &CameraView::rebuildCards);
  connect(model_, &QAbstractItemModel::dataChanged, this, &CameraView::refreshCards);
  auto showLoading = [this](bool on) {
    loading_->setVisible(on);
    // The spinner is in no layout and lies over the list, so it is raised above its siblings.
    loading_->raise();
  };
  connect(controller_, &CameraController::isLoadingChanged, this, showLoading);
  // The signals connected here report later changes only, so scale, cards and loading state are
  // each applied once by hand. The scale comes first, so that the column has its width before the
  // cards are rebuilt.
  applyScale();
  connect(&Scale::instance(), &Scale::changed, this, &CameraView::applyScale);
  rebuildCards();
  showLoading(controller_->isLoading());
}

void CameraView::setFullScreen(bool on) {
  // The row layout gives the hidden column's width to the live view.
  column_->setVisible(!on);
  live_->setFullScreen(on);
}

void CameraView::applyScale() {
  const Scale& s = Scale::instance();
  column_->setFixedWidth(s.wi(220));
  header_->setContentsMargins(12, 0, 12, 0);
  QFont f = header_->font();
  f.setBold(true);
  f.setPixelSize(s.spi(10));
  header_->setFont(f);
  const int side = qRound(s.r(28));
  loading_->setFixedSize(side, side);
  loading_->move((s.wi(220) - side) / 2, s.hi(28));
  // The cards need the new scale before placeCards runs, since it takes the row height from one of
  // them.
  for (const auto& [row, card] : cards_) card->applyScale();
  placeCards();
}

void CameraView::rebuildCards() {
  // A card is bound to its row number, and after a reset that row may be another camera, so no
  // card is kept. The map is cleared before placeCards, which would otherwise use the deleted
  // cards.
  for (const auto& [row, card] : cards_) delete card;
  cards_.clear();
  header_->setText(S::current().home_device_num(model_->rowCount()));
  placeCards();
}

CameraCard* CameraView::makeCard(int row) {
  const DeviceInfo& info = controller_->devices()[static_cast<size_t>(row)];
  // The address object is null when the device record has no base part.
  auto url = info.info && info.info->base ? info.info->base->snapshotUrlObs : nullptr;
  auto* card = new CameraCard(model_, row, url, cardsBox_);
  connect(card, &CameraCard::clicked, controller_, &CameraController::onCardClick);
  cards_[row] = card;
  return card;
}

void CameraView::placeCards() {
  if (placing_) return;  // sizing the column moves the scroll bar, which asks again
  // Clears the flag again on every way out, the early return for an empty list included.
  const QScopedValueRollback<bool> placing(placing_, true);
  const int rows = model_->rowCount();
  if (rows == 0) {
    cardsBox_->setFixedHeight(kTop + kBottom);
    return;
  }
  // Every card has the same fixed height; the column is as tall as all of them from the start,
  // so the scroll bar covers the whole list before the far cards exist.
  const CameraCard* any = cards_.empty() ? makeCard(0) : cards_.begin()->second;
  const int cardHeight = any->minimumHeight();
  const int pitch = cardHeight + kGap;
  // The last card has no gap after it: three cards of 100 give 4 + 3 * 108 - 8 + 8 = 328.
  cardsBox_->setFixedHeight(kTop + rows * pitch - kGap + kBottom);

  // Read only after the height is set, because that can move the scroll bar.
  const int top = scroll_->verticalScrollBar()->value();
  const int bottom = top + scroll_->viewport()->height();
  // With a pitch of 108, a scroll position of 1000 and a viewport 600 high, the visible rows are
  // 996 / 108 = 9 to 1596 / 108 = 14, so rows 5 to 18 get cards. The clamp keeps both ends inside
  // the list.
  const int first = std::clamp((top - kTop) / pitch - kRowsAhead, 0, rows - 1);
  const int last = std::clamp((bottom - kTop) / pitch + kRowsAhead, 0, rows - 1);
  for (auto it = cards_.begin(); it != cards_.end();) {
    if (it->first >= first && it->first <= last) {
      ++it;
      continue;
    }
    delete it->second;
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
    it = cards_.erase(it);
  }
  const int width = qMax(0, cardsBox_->width() - 2 * kSide);
  for (int row = first; row <= last; ++row) {
    auto found = cards_.find(row);
    CameraCard* card = found != cards_.end() ? found->second : makeCard(row);
    // No layout manages the cards. Existing ones are placed again too, as the width or the row
    // height may have changed.
    card->setGeometry(kSide, kTop + row * pitch, width, cardHeight);
    card->show();
  }
}

bool CameraView::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == cardsBox_ || watched == scroll_->viewport()) && event->type() == QEvent::Resize) placeCards();
  // The event is only observed: it still goes on to the watched widget unless the base class stops
  // it.
  return QWidget::eventFilter(watched, event);
}

void CameraView::refreshCards(const QModelIndex& first, const QModelIndex& last) {
  // Only the cards that exist: a row out of view is styled when its card is made.
  const auto end = cards_.upper_bound(last.row());
  // The map is ordered by row, so the two bounds enclose exactly the existing cards from first to
  // last, both included.
  for (auto it = cards_.lower_bound(first.row()); it != end; ++it) it->second->refresh();
}
