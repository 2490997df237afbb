/*
 * Draws one slot from its controller's state and turns clicks into controller calls. Every change
 * signal connected in the constructor leads to the same refresh(), which reads the whole state
 * again and ignores the signal's argument, so the order in which signals arrive doesn't matter.
 * The texture, spinner and viewing-time panel sit in no layout: placeOverlays() positions them by
 * hand after a refresh, a scale change or a resize of the video area. The controller is held
 * through a QPointer, because it can be destroyed while the view still exists.
 */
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
#include "ui/camera/icon_button.h"
#include "ui/camera/spinner.h"
#include "ui/camera/viewing_limit_panel.h"
#include "ui/common/tip.h"
#include "ui/quad/quad_live_controller.h"

namespace {
constexpr QRgb kBarColour = 0xFF393E40;
}  // namespace

QuadLiveView::QuadLiveView(QuadLiveController* controller, nimbra::host::QtHost* host, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("quadLiveView%1").arg(controller->key().no));

  area_ = new QWidget(this);
  area_->setObjectName(QStringLiteral("quadVideoArea"));
  area_->setAttribute(Qt::WA_StyledBackground);
  area_->setStyleSheet(QStringLiteral("#quadVideoArea { background: #333333; }"));
  area_->installEventFilter(this);
  // texture_ stays null without a host, so each later use has to test it first.
  if (host) texture_ = new nimbra::host::TextureView(host, area_);
  spinner_ = new Spinner(Qt::white, area_);
  spinner_->setObjectName(QStringLiteral("quadVideoLoading"));

  limit_ = new ViewingLimitPanel(area_, QStringLiteral("quadCountdown"));

  bar_ = new QWidget(this);
  bar_->setObjectName(QStringLiteral("quadSlotBar"));
  bar_->setAttribute(Qt::WA_StyledBackground);
  bar_->setStyleSheet(QStringLiteral("#quadSlotBar { background: %1; }").arg(QColor(kBarColour).name()));
  play_ = iconButton(QStringLiteral("quadPlayButton"), bar_);
  sound_ = iconButton(QStringLiteral("quadSoundButton"), bar_);
  quality_ = new QPushButton(bar_);
  quality_->setObjectName(QStringLiteral("quadQualityButton"));
  // Out of the pointer's way, within the keyboard's.
  for (QPushButton* b : {play_, sound_, quality_}) b->setFocusPolicy(Qt::TabFocus);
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
  connect(limit_, &ViewingLimitPanel::continueClicked, controller, &QuadLiveController::continuePlay);
  // The controller is the context object, so this connection ends when it is destroyed and the
  // lambda doesn't run with a null controller_.
  connect(limit_, &ViewingLimitPanel::tipClicked, controller,
          [this] { controller_->setShowCountdownTip(!controller_->showCountdownTip()); });
  // A new menu is built for each click, so it shows the controller's present order.
  // Delete-on-close frees it; without that, closed menus would pile up as children of the view. It
  // opens upwards: a menu 90 pixels high starts 90 pixels above the button's top edge.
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

  // Signals report only later changes, so the first sizes and the first state have to be applied
  // by hand.
  applyScale();
  connect(&Scale::instance(), &Scale::changed, this, &QuadLiveView::applyScale);
  refresh();
}

QString QuadLiveView::tag() const { return controller_ ? controller_->key().label() : QString(); }

// Only records the size of the fitted box; placeOverlays() is what moves the texture.
void QuadLiveView::initSize(int w, int h) {
  const QRect box = camera_rules::videoBox(w, h);
  renderWidth_ = box.width();
  renderHeight_ = box.height();
}

// The caller owns the decision when to free the menu: it is a child of the view and lives as long
// unless deleted earlier. With the controller gone it comes back empty. Each action holds a
// guarded copy of the controller pointer and its own code, so it needs nothing from the view when
// triggered.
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
  // The lower bounds keep the bar usable at small scales and fit each other: an icon of 14 gives a
  // button of 14 + 6 = 20, which still fits the smallest bar height of 24.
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
  limit_->applyScale(11, 10);
  spinner_->setFixedSize(qRound(s.r(30)), qRound(s.r(30)));
  // The spinner's size has just changed, so its centred position must be worked out again.
  placeOverlays();
}

void QuadLiveView::refresh() {
  if (!controller_) return;
  const QuadLiveController& c = *controller_;
  if (texture_) {
    // Texture id 0 means there is no picture, and the texture view is hidden so the dark area
    // shows.
    texture_->setTextureId(c.textureId());
    texture_->setVisible(c.textureId() != 0);
  }
  spinner_->setVisible(c.isVideoLoading());
  limit_->show(c.showStopTips(), c.countdown(), c.showCountdownTip());
  // The two icons follow different rules: the play icon shows what a click will do (stop while
  // playing), the sound icon shows the present state (speaker off while muted). Both tips name the
  // action.
  setIcon(play_, c.isPlaying() ? "ic_stop_white.png" : "ic_play_white.png");
  setIcon(sound_, c.isMuted() ? "ic_speaker_off_white.png" : "ic_speaker_on_white.png");
  quality_->setText(DeviceInfo::getQualityText(c.deviceId(), c.streamQuality()));
  const QString camera = c.cameraName();
  setTip(play_, c.isPlaying() ? QStringLiteral("Stop") : QStringLiteral("Play"), camera);
  setTip(sound_, c.isMuted() ? QStringLiteral("Sound on") : QStringLiteral("Mute"), camera);
  // Reads the button's text back, so the text must be set before this line.
  setTip(quality_, QStringLiteral("Quality ") + quality_->text(), camera);
  limit_->setSubject(camera);
  placeOverlays();
}

void QuadLiveView::placeOverlays() {
  const QRect r = area_->rect();
  initSize(r.width(), r.height());
  if (texture_) texture_->setGeometry(camera_rules::videoBox(r.width(), r.height()));
  // In an area of 640 by 360, center() is (319, 179), so a spinner of 30 by 30 goes to (304, 164).
  // The raise below keeps it above the texture.
  spinner_->move(r.center() - QPoint(spinner_->width() / 2, spinner_->height() / 2));
  const int margin = qRound(Scale::instance().r(6));
  spinner_->raise();
  limit_->place(r, margin);
}

// Watches the area rather than the view, since the overlays depend on the size the layout gives
// the area. That size is already in force when the event arrives. The event is passed on, so the
// area still handles it.
bool QuadLiveView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize) placeOverlays();
  return QWidget::eventFilter(watched, event);
}
