/*
 * Builds the live pane and keeps it in step with the controller. Button clicks go to the
 * controller, and its change signals lead back to refresh(), which reads the whole state again
 * instead of a single value and ends in placeOverlays(). The overlays are children of the video
 * area but sit in no layout, so they have to be placed by hand whenever the area or one of them
 * changes size. Full screen is the one state kept here: the buttons only emit fullScreenToggled,
 * and the pane changes when setFullScreen() is called.
 */
#include "ui/camera/device_live_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/theme.h"
#include "generated/l10n.h"
#include "kit/scale.h"
#include "ui/camera/camera_controller.h"
#include "ui/camera/icon_button.h"
#include "ui/camera/live_controls.h"
#include "ui/camera/spinner.h"
#include "ui/camera/video_play_view.h"
#include "ui/camera/viewing_limit_panel.h"
#include "ui/common/empty_view.h"

namespace {
constexpr QRgb kBarColour = 0xFF393E40;
}  // namespace

DeviceLiveView::DeviceLiveView(CameraController* controller, nimbra::host::QtHost* host, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("deviceLiveView"));
  const S& s = S::current();
  stack_ = new QStackedWidget(this);
  empty_ = new EmptyView(s.home_no_device_info(), stack_);
  auto* live = new QWidget(stack_);
  live->setObjectName(QStringLiteral("livePane"));
  // The order of these two calls fixes the page numbers refresh() uses: 0 is the empty view, 1 the
  // live pane.
  stack_->addWidget(empty_);
  stack_->addWidget(live);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(stack_);

  // Title bar.
  title_ = new QWidget(live);
  title_->setObjectName(QStringLiteral("liveTitleBar"));
  title_->setAttribute(Qt::WA_StyledBackground);
  // The #name selector limits the background to the bar itself; without it the rule would also
  // reach the label inside.
  title_->setStyleSheet(QStringLiteral("#liveTitleBar { background: %1; }").arg(QColor(kBarColour).name()));
  titleText_ = new QLabel(title_);
  titleText_->setObjectName(QStringLiteral("liveTitle"));
  auto* titleRow = new QHBoxLayout(title_);
  titleRow->setContentsMargins(12, 0, 12, 0);
  titleRow->addWidget(titleText_);

  // Video area and its overlays.
  area_ = new QWidget(live);
  area_->setObjectName(QStringLiteral("videoArea"));
  area_->setAttribute(Qt::WA_StyledBackground);
  area_->setStyleSheet(QStringLiteral("#videoArea { background: #333333; }"));
  area_->setAttribute(Qt::WA_Hover);
  // The area is a plain QWidget, so its enter, leave and resize events are caught in eventFilter()
  // instead of in a subclass.
  area_->installEventFilter(this);
  video_ = new VideoPlayView(controller_, host, area_);
  spinner_ = new Spinner(Qt::white, area_);
  spinner_->setObjectName(QStringLiteral("videoLoading"));
  ptz_ = new PtzControlView(controller_, area_);
  recordBadge_ = new RecordAnimView(controller_, area_);
  exitFullScreen_ = iconButton(QStringLiteral("exitFullScreen"), area_);
  setIcon(exitFullScreen_, "ic_small_screen_white.png");
  setTip(exitFullScreen_, QStringLiteral("Exit full screen"));

  limit_ = new ViewingLimitPanel(area_, QStringLiteral("countdown"));

  // Toolbar.
  toolbar_ = new QWidget(live);
  toolbar_->setObjectName(QStringLiteral("liveToolbar"));
  toolbar_->setAttribute(Qt::WA_StyledBackground);
  toolbar_->setStyleSheet(QStringLiteral("#liveToolbar { background: %1; }").arg(QColor(kBarColour).name()));
  play_ = iconButton(QStringLiteral("playButton"), toolbar_);
  lens_ = new LensButtons(controller_, toolbar_);
  quality_ = new QualityPopMenu(controller_, toolbar_);
  snapshot_ = iconButton(QStringLiteral("snapshotButton"), toolbar_);
  setIcon(snapshot_, "ic_screenshots_white.png");
  setTip(snapshot_, QStringLiteral("Snapshot"));
  record_ = iconButton(QStringLiteral("recordButton"), toolbar_);
  sound_ = iconButton(QStringLiteral("soundButton"), toolbar_);
  fullScreenButton_ = iconButton(QStringLiteral("fullScreenButton"), toolbar_);
  auto* tools = new QHBoxLayout(toolbar_);
  tools->setContentsMargins(12, 0, 12, 0);
  tools->setSpacing(16);
  tools->addWidget(play_);
  tools->addStretch();
  tools->addWidget(lens_);
  tools->addWidget(quality_);
  tools->addWidget(snapshot_);
  tools->addWidget(record_);
  tools->addWidget(sound_);
  tools->addWidget(fullScreenButton_);

  auto* column = new QVBoxLayout(live);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(title_);
  // The stretch gives the video all the height the two fixed bars leave. When refresh() hides the
  // bars, the layout hands their height to the area too, and the resize that follows places the
  // overlays again.
  column->addWidget(area_, 1);
  column->addWidget(toolbar_);

  // View -> controller.
  connect(play_, &QPushButton::clicked, controller_, &CameraController::play);
  connect(snapshot_, &QPushButton::clicked, controller_, &CameraController::screenshot);
  connect(record_, &QPushButton::clicked, controller_, &CameraController::record);
  connect(sound_, &QPushButton::clicked, controller_, &CameraController::mute);
  // Both buttons emit the same signal. Neither touches fullScreen_, so the pane cannot get ahead
  // of the shell that does the switching.
  connect(fullScreenButton_, &QPushButton::clicked, this, &DeviceLiveView::fullScreenToggled);
  connect(exitFullScreen_, &QPushButton::clicked, this, &DeviceLiveView::fullScreenToggled);
  connect(limit_, &ViewingLimitPanel::continueClicked, controller_, &CameraController::continuePlay);
  connect(limit_, &ViewingLimitPanel::tipClicked, controller_,
          [this] { controller_->setShowCountdownTip(!controller_->showCountdownTip()); });

  // Controller -> view.
  for (auto signal : {&CameraController::isPlayingChanged, &CameraController::isRecordingChanged,
                      &CameraController::isMutedChanged, &CameraController::isVideoLoadingChanged,
                      &CameraController::isHoveringChanged, &CameraController::isDualLensChanged,
                      &CameraController::showCountdownTipChanged}) {
    // The braced list needs member pointers of one type, so a signal with a different parameter
    // list has to be connected on its own line.
    connect(controller_, signal, this, &DeviceLiveView::refresh);
  }
  connect(controller_, &CameraController::selectedDeviceIdChanged, this, &DeviceLiveView::refresh);
  connect(controller_, &CameraController::devicesChanged, this, &DeviceLiveView::refresh);
  connect(controller_, &CameraController::countdownChanged, this, &DeviceLiveView::refresh);
  connect(controller_, &CameraController::showStopTipsChanged, this, &DeviceLiveView::refresh);

  // Comes after every child exists, because it sizes them all and then places the overlays.
  applyScale();
  connect(&Scale::instance(), &Scale::changed, this, &DeviceLiveView::applyScale);
  refresh();
}

void DeviceLiveView::setFullScreen(bool on) {
  fullScreen_ = on;
  refresh();
}

void DeviceLiveView::applyScale() {
  const Scale& s = Scale::instance();
  title_->setFixedHeight(s.hi(32));
  titleText_->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: %1px;").arg(s.spi(12)));
  toolbar_->setFixedHeight(s.hi(48));
  // The icon never shrinks below 14 pixels, and the button leaves 4 pixels around it on each side:
  // a 22 pixel icon gets a 30 pixel button.
  const int iconSide = qMax(14, qRound(s.r(22)));
  for (QPushButton* b : {play_, snapshot_, record_, sound_, fullScreenButton_, exitFullScreen_}) {
    b->setIconSize(QSize(iconSide, iconSide));
    b->setFixedSize(iconSide + 8, iconSide + 8);
  }
  limit_->applyScale(12, 11);
  spinner_->setFixedSize(qRound(s.r(36)), qRound(s.r(36)));
  ptz_->applyScale();
  recordBadge_->applyScale();
  quality_->applyScale();
  lens_->applyScale();
  // The overlays have new sizes now, so their old positions no longer centre them or keep the
  // margin.
  placeOverlays();
}

// Sets every visible part from the current state, so it can run after any signal, in any order and
// more than once.
void DeviceLiveView::refresh() {
  stack_->setCurrentIndex(controller_->devices().empty() ? 0 : 1);
  const QString selected = controller_->selectedDeviceId();
  const bool hasSelection = !selected.isEmpty();
  title_->setVisible(!fullScreen_);
  toolbar_->setVisible(!fullScreen_);
  titleText_->setText(selected);
  video_->setVisible(hasSelection);
  spinner_->setVisible(hasSelection && controller_->isVideoLoading());
  // The pad needs a selected camera that supports PTZ and the pointer over the video. If it is
  // hidden while one of its buttons is held, its own hideEvent() sends the stop command.
  ptz_->setVisible(hasSelection && controller_->isHovering() && controller_->selectedSupportsPtz());
  // Depends on the recording state alone, so the badge does not vanish when the selection is
  // empty.
  recordBadge_->setVisible(controller_->isRecording());
  exitFullScreen_->setVisible(fullScreen_);
  limit_->show(controller_->showStopTips(), controller_->countdown(), controller_->showCountdownTip());
  lens_->setVisible(controller_->isDualLens());

  setIcon(play_, controller_->isPlaying() ? "ic_stop_white.png" : "ic_play_white.png");
  setTip(play_, controller_->isPlaying() ? QStringLiteral("Stop") : QStringLiteral("Play"));
  setIcon(record_, controller_->isRecording() ? "ic_record_color.png" : "ic_record_white.png");
  setTip(record_, controller_->isRecording() ? QStringLiteral("Stop recording") : QStringLiteral("Record"));
  // The icon shows the present state, while the tip names what a click will do: when muted, the
  // crossed speaker appears with "Sound on".
  setIcon(sound_, controller_->isMuted() ? "ic_speaker_off_white.png" : "ic_speaker_on_white.png");
  setTip(sound_, controller_->isMuted() ? QStringLiteral("Sound on") : QStringLiteral("Mute"));
  setIcon(fullScreenButton_, fullScreen_ ? "ic_small_screen_white.png" : "ic_full_screen_white.png");
  setTip(fullScreenButton_, fullScreen_ ? QStringLiteral("Exit full screen") : QStringLiteral("Full screen"));
  placeOverlays();
}

void DeviceLiveView::placeOverlays() {
  const QRect r = area_->rect();
  video_->setGeometry(r);
  // For a 640 x 360 area and a 36 pixel spinner, the centre is (319, 179) and the spinner's corner
  // lands on (301, 161).
  spinner_->move(r.center() - QPoint(spinner_->width() / 2, spinner_->height() / 2));
  const int margin = qRound(Scale::instance().r(12));
  ptz_->move(margin, r.height() - ptz_->height() - margin);
  // No layout sizes the badge, so it must fit its clock text before its width is used to centre
  // it.
  recordBadge_->adjustSize();
  recordBadge_->move((r.width() - recordBadge_->width()) / 2, margin);
  // Bottom right corner; the pad takes the bottom left with the same margin, which keeps the two
  // apart.
  exitFullScreen_->move(r.width() - exitFullScreen_->width() - margin, r.height() - exitFullScreen_->height() - margin);
  // Overlays over the picture, in this order.
  spinner_->raise();
  // Each raise() puts a widget above all its siblings, so the last one raised, the exit button,
  // stays reachable over the others. The video view is not raised and remains underneath.
  recordBadge_->raise();
  limit_->place(r, margin);
  ptz_->raise();
  exitFullScreen_->raise();
}

// Only watches, and hands each event on to the base class. Hovering does not show the pad
// directly: it goes to the controller and comes back through isHoveringChanged to refresh(). Qt
// sends a parent no Leave when the pointer moves onto its child, so the pad stays up while it is
// in use.
bool DeviceLiveView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_) {
    switch (event->type()) {
      case QEvent::Enter: controller_->setHovering(true); break;
      case QEvent::Leave: controller_->setHovering(false); break;
      case QEvent::Resize: placeOverlays(); break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}
