#include "ui/camera/camera_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/theme.h"
#include "generated/l10n.h"
#include "kit/scale.h"
#include "ui/camera/camera_card.h"
#include "ui/camera/camera_controller.h"
#include "ui/camera/camera_list_model.h"
#include "ui/camera/device_live_view.h"
#include "ui/camera/spinner.h"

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
  cards_ = new QVBoxLayout(cardsBox_);
  cards_->setContentsMargins(8, 4, 8, 8);
  cards_->setSpacing(8);
  cards_->addStretch();
  scroll_->setWidget(cardsBox_);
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
    loading_->raise();
  };
  connect(controller_, &CameraController::isLoadingChanged, this, showLoading);
  applyScale();
  connect(&Scale::instance(), &Scale::changed, this, &CameraView::applyScale);
  rebuildCards();
  showLoading(controller_->isLoading());
}

void CameraView::setFullScreen(bool on) {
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
  for (CameraCard* card : cardsBox_->findChildren<CameraCard*>()) card->applyScale();
}

void CameraView::rebuildCards() {
  for (CameraCard* card : cardsBox_->findChildren<CameraCard*>()) delete card;
  const int rows = model_->rowCount();
  header_->setText(S::current().home_device_num(rows));
  for (int row = 0; row < rows; ++row) {
    const DeviceInfo& info = controller_->devices()[static_cast<size_t>(row)];
    auto url = info.info && info.info->base ? info.info->base->snapshotUrlObs : nullptr;
    auto* card = new CameraCard(model_, row, url, cardsBox_);
    connect(card, &CameraCard::clicked, controller_, &CameraController::onCardClick);
    cards_->insertWidget(row, card);
    card->show();
  }
}

void CameraView::refreshCards(const QModelIndex& first, const QModelIndex& last) {
  for (CameraCard* card : cardsBox_->findChildren<CameraCard*>())
    if (card->row() >= first.row() && card->row() <= last.row()) card->refresh();
}
