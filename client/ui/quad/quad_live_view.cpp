#include "ui/quad/quad_live_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/theme.h"
#include "generated/l10n.h"
#include "kit/scale.h"
#include "model/device_info.h"
#include "texture_view.h"
#include "ui/camera/camera_rules.h"
#include "ui/camera/spinner.h"
#include "ui/quad/quad_live_controller.h"

namespace {
constexpr QRgb kBarColour = 0xFF393E40;

QPushButton* iconButton(const QString& name, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  return b;
}

void setIcon(QPushButton* b, const char* name) {
  b->setIcon(QIcon(QStringLiteral(":/images/corvane/") + QLatin1String(name)));
  b->setProperty("iconName", QString::fromLatin1(name));
}
}  // namespace

QuadLiveView::QuadLiveView(QuadLiveController* controller, nimbra::host::QtHost* host, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("quadLiveView%1").arg(controller->key().no));
  const S& s = S::current();

  area_ = new QWidget(this);
  area_->setObjectName(QStringLiteral("quadVideoArea"));
  area_->setAttribute(Qt::WA_StyledBackground);
  area_->setStyleSheet(QStringLiteral("#quadVideoArea { background: #333333; }"));
  area_->installEventFilter(this);
  if (host) texture_ = new nimbra::host::TextureView(host, area_);
  spinner_ = new Spinner(Qt::white, area_);
  spinner_->setObjectName(QStringLiteral("quadVideoLoading"));

  notice_ = new QWidget(area_);
  notice_->setObjectName(QStringLiteral("quadCountdownNotice"));
  notice_->setAttribute(Qt::WA_StyledBackground);
  notice_->setStyleSheet(QStringLiteral("#quadCountdownNotice { background: rgba(0, 0, 0, 160); border-radius: 4px; }"));
  noticeTip_ = iconButton(QStringLiteral("quadCountdownTipButton"), notice_);
  setIcon(noticeTip_, "ic_device_tip.png");
  noticeText_ = new QLabel(notice_);
  noticeText_->setObjectName(QStringLiteral("quadCountdownText"));
  noticeContinue_ = iconButton(QStringLiteral("quadCountdownContinue"), notice_);
  noticeContinue_->setText(s.common_continue());
  auto* noticeRow = new QHBoxLayout(notice_);
  noticeRow->setContentsMargins(6, 2, 6, 2);
  noticeRow->setSpacing(6);
  noticeRow->addWidget(noticeTip_);
  noticeRow->addWidget(noticeText_);
  noticeRow->addWidget(noticeContinue_);
  tipBox_ = new QLabel(s.countDown_msg(), area_);
  tipBox_->setObjectName(QStringLiteral("quadCountdownTipBox"));

  bar_ = new QWidget(this);
  bar_->setObjectName(QStringLiteral("quadSlotBar"));
  bar_->setAttribute(Qt::WA_StyledBackground);
  bar_->setStyleSheet(QStringLiteral("#quadSlotBar { background: %1; }").arg(QColor(kBarColour).name()));
  play_ = iconButton(QStringLiteral("quadPlayButton"), bar_);
  sound_ = iconButton(QStringLiteral("quadSoundButton"), bar_);
  quality_ = new QPushButton(bar_);
  quality_->setObjectName(QStringLiteral("quadQualityButton"));
  quality_->setFocusPolicy(Qt::NoFocus);
  auto* bar = new QHBoxLayout(bar_);
  bar->setContentsMargins(8, 0, 8, 0);
  bar->setSpacing(10);
  bar->addWidget(play_);
  bar->addWidget(sound_);
  bar->addStretch();
  bar->addWidget(quality_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(area_, 1);
  column->addWidget(bar_);

  // View -> controller.
  connect(play_, &QPushButton::clicked, controller, &QuadLiveController::play);
  connect(sound_, &QPushButton::clicked, controller, &QuadLiveController::mute);
  connect(noticeContinue_, &QPushButton::clicked, controller, &QuadLiveController::continuePlay);
  connect(noticeTip_, &QPushButton::clicked, controller,
          [this] { controller_->setShowCountdownTip(!controller_->showCountdownTip()); });
  connect(quality_, &QPushButton::clicked, this, [this] {
    QMenu* menu = buildQualityMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(quality_->mapToGlobal(QPoint(0, -menu->sizeHint().height())));
  });

  // Controller -> view.
  connect(controller, &QuadLiveController::isPlayingChanged, this, &QuadLiveView::refresh);
  connect(controller, &QuadLiveController::isMutedChanged, this, &QuadLiveView::refresh);
  connect(controller, &QuadLiveController::streamQualityChanged, this, &QuadLiveView::refresh);
  connect(controller, &QuadLiveController::textureIdChanged, this, &QuadLiveView::refresh);
  connect(controller, &QuadLiveController::isVideoLoadingChanged, this, &QuadLiveView::refresh);
  connect(controller, &QuadLiveController::countdownChanged, this, &QuadLiveView::refresh);
  connect(controller, &QuadLiveController::showCountdownTipChanged, this, &QuadLiveView::refresh);

  applyScale();
  connect(&Scale::instance(), &Scale::changed, this, &QuadLiveView::applyScale);
  refresh();
}

QString QuadLiveView::tag() const { return controller_ ? controller_->key().label() : QString(); }

void QuadLiveView::initSize(int w, int h) {
  const QRect box = camera_rules::videoBox(w, h);
  renderWidth_ = box.width();
  renderHeight_ = box.height();
}

QMenu* QuadLiveView::buildQualityMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("quadQualityPopup"));
  if (!controller_) return menu;
  for (int code : controller_->qualityMenu()) {
    QAction* a = menu->addAction(DeviceInfo::getQualityText(controller_->deviceId(), code));
    a->setData(code);
    connect(a, &QAction::triggered, controller_, [c = controller_, code] {
      if (c) c->changeQuality(code);
    });
  }
  return menu;
}

void QuadLiveView::applyScale() {
  const Scale& s = Scale::instance();
  bar_->setFixedHeight(qMax(24, s.hi(30)));
  const int side = qMax(14, qRound(s.r(18)));
  for (QPushButton* b : {play_, sound_}) {
    b->setIconSize(QSize(side, side));
    b->setFixedSize(side + 6, side + 6);
  }
  quality_->setFixedSize(qMax(36, s.wi(40)), qMax(16, s.hi(18)));
  quality_->setStyleSheet(QStringLiteral("QPushButton { background: #d8d8d8; color: black; border: none;"
                                         " border-radius: 3px; font-size: %1px; }")
                              .arg(qMax(9, s.spi(10))));
  noticeTip_->setIconSize(QSize(qRound(s.r(14)), qRound(s.r(14))));
  noticeText_->setStyleSheet(QStringLiteral("color: #B0BEC5; font-size: %1px;").arg(qMax(9, s.spi(11))));
  noticeContinue_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                                                " font-size: %2px; }")
                                     .arg(QColor(Theme::primary).name())
                                     .arg(qMax(9, s.spi(11))));
  tipBox_->setStyleSheet(QStringLiteral("background: white; color: %1; border-radius: 4px; padding: 6px;"
                                        " font-size: %2px;")
                             .arg(QColor(Theme::textDark).name())
                             .arg(qMax(9, s.spi(10))));
  spinner_->setFixedSize(qRound(s.r(30)), qRound(s.r(30)));
  placeOverlays();
}

void QuadLiveView::refresh() {
  if (!controller_) return;
  const S& s = S::current();
  const QuadLiveController& c = *controller_;
  if (texture_) {
    texture_->setTextureId(c.textureId());
    texture_->setVisible(c.textureId() != 0);
  }
  spinner_->setVisible(c.isVideoLoading());
  const bool tips = c.showStopTips();
  notice_->setVisible(tips);
  noticeText_->setText(c.countdown() > 0 ? s.countDown_stopAfter(c.countdown()) : s.countDown_haveStopped());
  tipBox_->setVisible(tips && c.showCountdownTip());
  setIcon(play_, c.isPlaying() ? "ic_stop_white.png" : "ic_play_white.png");
  setIcon(sound_, c.isMuted() ? "ic_speaker_off_white.png" : "ic_speaker_on_white.png");
  quality_->setText(DeviceInfo::getQualityText(c.deviceId(), c.streamQuality()));
  placeOverlays();
}

void QuadLiveView::placeOverlays() {
  const QRect r = area_->rect();
  initSize(r.width(), r.height());
  if (texture_) texture_->setGeometry(camera_rules::videoBox(r.width(), r.height()));
  spinner_->move(r.center() - QPoint(spinner_->width() / 2, spinner_->height() / 2));
  const int margin = qRound(Scale::instance().r(6));
  notice_->adjustSize();
  notice_->move((r.width() - notice_->width()) / 2, r.height() - notice_->height() - margin);
  tipBox_->setMaximumWidth(qMax(80, r.width() - 2 * margin));
  tipBox_->adjustSize();
  tipBox_->move((r.width() - tipBox_->width()) / 2, notice_->y() - tipBox_->height() - 4);
  for (QWidget* w : std::initializer_list<QWidget*>{spinner_, tipBox_, notice_}) w->raise();
}

bool QuadLiveView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize) placeOverlays();
  return QWidget::eventFilter(watched, event);
}
