/*
 * Builds the player page from a strip of alarms, a 16:9 display and a toolbar, and keeps them in
 * step with two controllers. The page controller supplies the alarm list and the marked row; the
 * player controller supplies the media, playing, sound and speed states. Clicks go to the
 * controllers, and the widgets change when the controllers' signals come back. The player
 * controller can be deleted while the view lives, so it is held weakly, checked before use and
 * bound again by bindController.
 */
#include "ui/alert/alert_play_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "kit/scale.h"
#include "ui/alert/alarm_list_model.h"
#include "ui/alert/alarm_list_view.h"
#include "ui/alert/alert_live_controller.h"
#include "ui/alert/alert_logic.h"
#include "ui/alert/alert_play_controller.h"
#include "ui/alert/full_screen_flag.h"
#include "ui/camera/thumbnail_loader.h"

namespace {
QIcon icon(const char* name) { return QIcon(QStringLiteral(":/images/corvane/") + QLatin1String(name)); }

QToolButton* toolButton(const QString& name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setAutoRaise(true);
  return b;
}

// A picture button says what it does in its tooltip, which is also its name for assistive tools.
void describe(QWidget* w, const QString& what) {
  w->setToolTip(what);
  w->setAccessibleName(what);
}
}  // namespace

// With InstantPopup a click opens the menu at once. The entries are made once and look up
// controller_ when chosen, so they keep working after a rebind and do nothing while no controller
// is bound.
SpeedPopMenu::SpeedPopMenu(QWidget* parent) : QToolButton(parent) {
  setObjectName(QStringLiteral("speedPopMenu"));
  setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("speedMenu"));
  for (int v = 1; v <= 4; ++v)
    connect(menu->addAction(QStringLiteral("X%1").arg(v)), &QAction::triggered, this, [this, v] {
      if (controller_) controller_->changeSpeed(v);
    });
  setMenu(menu);
}

// Shows the current speed right away, since speedChanged reports only later changes. The
// controller must not be null. Binding again after the old controller's deletion leaves no double
// updates, because its connections went with it.
void SpeedPopMenu::bind(AlertPlayController* controller) {
  controller_ = controller;
  auto show = [this](int speed) {
    setText(QStringLiteral("X%1").arg(speed));
    setAccessibleName(QStringLiteral("Speed X%1").arg(speed));
  };
  show(controller->speed());
  connect(controller, &AlertPlayController::speedChanged, this, show);
}

// ---- display ---------------------------------------------------------------------------------

AlertDisplay::AlertDisplay(FullScreenFlag* fullScreen, QWidget* parent) : QWidget(parent), fullScreen_(fullScreen) {
  setObjectName(QStringLiteral("alertDisplay"));
  exit_ = toolButton(QStringLiteral("alertExitFullScreen"), this);
  exit_->setIcon(icon("ic_small_screen_white.png"));
  describe(exit_, QStringLiteral("Exit full screen"));
  connect(exit_, &QToolButton::clicked, fullScreen_, &FullScreenFlag::toggle);
  exit_->setVisible(fullScreen_->isFullScreen());
  connect(fullScreen_, &FullScreenFlag::changed, exit_, &QWidget::setVisible);
  // What went wrong with the clip, over the box.
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("alertClipError"));
  error_->setAlignment(Qt::AlignCenter);
  error_->setWordWrap(true);
  error_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  error_->hide();
}

// Null unbinds: showMedia then clears the view, the picture and the error. AlertPlayView does this
// when the player controller is destroyed.
void AlertDisplay::bind(AlertPlayController* controller) {
  controller_ = controller;
  if (!controller) return showMedia();
  connect(controller, &AlertPlayController::mediaChanged, this, &AlertDisplay::showMedia);
  connect(controller, &AlertPlayController::playerChanged, this, &AlertDisplay::showMedia);
  showMedia();
}

// Rounds outwards to whole pixels, so the box may be slightly larger than the exact 16:9 one: a
// width of 801 gives a height of 450.5625, which becomes at least 451.
QRect AlertDisplay::box() const { return alert::displayBox(size()).toAlignedRect(); }

// Rebuilds the display from the controller's present state, starting by dropping the old view,
// picture and error. Opening a clip can run it twice, once for playerChanged and once for
// mediaChanged, so it must stay repeatable.
void AlertDisplay::showMedia() {
  delete video_;
  video_ = nullptr;
  picture_ = {};
  error_->hide();
  if (!controller_) {
    update();
    return;
  }
  if (controller_->isVideo()) {
    // A clip shows its player's view; without a player (released) the box stays black. A clip is
    // never fetched as a picture.
    if (VideoPlayer* player = controller_->videoController()) {
      video_ = player->createView(this);
      if (video_) video_->show();
      // The unique connection keeps a second run for the same player from connecting showError
      // twice. The direct call after it shows an error the player already had before the
      // connection.
      connect(player, &VideoPlayer::stateChanged, this, &AlertDisplay::showError, Qt::UniqueConnection);
      showError();
    }
  } else if (!controller_->mediaUrl().isEmpty()) {
    const QString url = controller_->mediaUrl();
    emit pictureRequested(url);
    ThumbnailLoader::instance().load(QUrl(url), this, [this, url](const QImage& image) {
      // The answer may come late. If picture A is requested and B opened meanwhile, mediaUrl() is
      // B's and A's image is dropped. A null image, meaning a failed load, is replaced by the
      // default picture.
      if (!controller_ || controller_->mediaUrl() != url) return;
      picture_ = image.isNull() ? defaultAlarmPicture() : image;
      update();
    });
  }
  place();
  update();
}

// Runs on each state report of the player, so the label also disappears again once the error text
// is empty.
void AlertDisplay::showError() {
  VideoPlayer* player = controller_ ? controller_->videoController() : nullptr;
  const QString error = player ? player->errorText() : QString();
  if (error.isEmpty()) return error_->hide();
  error_->setText(S::current().common_error() + QStringLiteral(": ") + error);
  error_->show();
  place();
}

// Raising the error label and then the exit button fixes the stacking: view below, error above it,
// button on top. A newly created view would otherwise cover both. With a side of 24 in a display
// 800 wide, the button starts at x = 764 and is 28 wide, leaving 8 pixels to the edge.
void AlertDisplay::place() {
  if (video_) video_->setGeometry(box());
  error_->setGeometry(box());
  error_->raise();
  const int side = Scale::instance().wi(24);
  exit_->setIconSize(QSize(side, side));
  exit_->setGeometry(width() - side - 12, height() - side - 12, side + 4, side + 4);
  exit_->raise();
}

void AlertDisplay::resizeEvent(QResizeEvent*) { place(); }

void AlertDisplay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xFF15191B));
  const QRect b = box();
  p.fillRect(b, Qt::black);
  if (!picture_.isNull()) {
    // The picture keeps its own proportions inside the box: a 640x480 picture in an 800x450 box is
    // drawn at 600x450, with black left at both sides.
    const QImage shown = picture_.scaled(b.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p.drawImage(b.center() - QPoint(shown.width() / 2, shown.height() / 2), shown);
  }
}

// ---- player view -----------------------------------------------------------------------------

AlertPlayView::AlertPlayView(AlertLiveController* page, const AlertServices& services, FullScreenFlag* fullScreen,
                             QWidget* parent)
    : QWidget(parent), services_(services), page_(page), fullScreen_(fullScreen) {
  setObjectName(QStringLiteral("alertPlayView"));
  // The model and the delegate are both made for the Strip kind. applyScale casts the strip's
  // delegate back to AlarmItemDelegate without a check, so a delegate of another type must not be
  // set here.
  model_ = new AlarmListModel(AlarmListModel::Kind::Strip, this);
  strip_ = new AlarmListView(this);
  strip_->setObjectName(QStringLiteral("alertStrip"));
  strip_->setModel(model_);
  auto* delegate = new AlarmItemDelegate(AlarmListModel::Kind::Strip, strip_);
  strip_->setItemDelegate(delegate);
  strip_->setFlow(QListView::LeftToRight);
  strip_->setWrapping(false);
  strip_->setSelectionMode(QAbstractItemView::NoSelection);
  strip_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  strip_->setFrameShape(QFrame::NoFrame);
  strip_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));

  display_ = new AlertDisplay(fullScreen_, this);

  toolbar_ = new QWidget(this);
  toolbar_->setObjectName(QStringLiteral("alertToolbar"));
  play_ = toolButton(QStringLiteral("alertPlayPause"), toolbar_);
  speed_ = new SpeedPopMenu(toolbar_);
  screenshot_ = toolButton(QStringLiteral("alertScreenshot"), toolbar_);
  screenshot_->setIcon(icon("ic_screenshots_white.png"));
  describe(screenshot_, QStringLiteral("Screenshot"));
  speaker_ = toolButton(QStringLiteral("alertSpeaker"), toolbar_);
  full_ = toolButton(QStringLiteral("alertFullScreen"), toolbar_);
  full_->setIcon(icon("ic_full_screen_white.png"));
  describe(full_, QStringLiteral("Full screen"));
  auto* tools = new QHBoxLayout(toolbar_);
  tools->setContentsMargins(12, 2, 12, 2);
  tools->addWidget(play_);
  tools->addStretch(1);
  tools->addWidget(speed_);
  tools->addSpacing(12);
  tools->addWidget(screenshot_);
  tools->addSpacing(12);
  tools->addWidget(speaker_);
  tools->addSpacing(12);
  tools->addWidget(full_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(strip_);
  // Only the display stretches; the strip and the toolbar get fixed heights in applyScale.
  column->addWidget(display_, 1);
  column->addWidget(toolbar_);

  // Page controller -> view.
  auto showList = [this] {
    model_->setAlarms(page_->shownAlarmList());
    model_->setMarkedIndex(page_->playingIndex());
  };
  showList();
  connect(page_, &AlertLiveController::shownAlarmListChanged, this, showList);
  connect(page_, &AlertLiveController::playingIndexChanged, model_, &AlarmListModel::setMarkedIndex);
  // In full screen only the display remains, and the layout gives it the whole view.
  auto showFull = [this](bool full) {
    strip_->setVisible(!full);
    toolbar_->setVisible(!full);
  };
  showFull(fullScreen_->isFullScreen());
  connect(fullScreen_, &FullScreenFlag::changed, this, showFull);

  // View -> controllers.
  connect(strip_, &QListView::clicked, this, [this](const QModelIndex& i) {
    // The row is used as an index into the page's shown list, the same list that showList puts
    // into the model, so the model must keep that order.
    if (controller_) controller_->open(*page_, i.row());
  });
  connect(delegate, &AlarmItemDelegate::menuClicked, this, &AlertPlayView::showItemMenu);
  connect(play_, &QToolButton::clicked, this, [this] {
    if (controller_) controller_->playOrPause();
  });
  connect(screenshot_, &QToolButton::clicked, this, [this] {
    if (controller_) controller_->screenshot(page_->deviceId());
  });
  connect(speaker_, &QToolButton::clicked, this, [this] {
    if (controller_) controller_->mute();
  });
  connect(full_, &QToolButton::clicked, fullScreen_, &FullScreenFlag::toggle);

  // Must come after the widgets are made: bindController writes to the play and speaker buttons,
  // the speed box and the display, and applyScale needs the strip's delegate.
  bindController();
  applyScale();
  connect(&Scale::instance(), &Scale::changed, this, &AlertPlayView::applyScale);
}

// The first calls of showPlaying and showMuted matter because the registry may return a controller
// that already has a state, while the signals report only changes. All connections made here end
// with the controller, so running this again for its successor leaves no duplicates.
void AlertPlayView::bindController() {
  const AlertServices services = services_;
  controller_ = ControllerRegistry::instance().put<AlertPlayController>(
      [services] { return std::make_unique<AlertPlayController>(services); });
  auto showPlaying = [this](bool playing) {
    play_->setIcon(icon(playing ? "ic_stop_white.png" : "ic_play_white.png"));
    describe(play_, playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
  };
  showPlaying(controller_->isPlaying());
  connect(controller_, &AlertPlayController::isPlayingChanged, this, showPlaying);
  auto showMuted = [this](bool muted) {
    speaker_->setIcon(icon(muted ? "ic_speaker_off_white.png" : "ic_speaker_on_white.png"));
    // The icon shows the present state, but the tooltip names what a click will do: a muted clip
    // has the crossed speaker and reads "Sound on".
    describe(speaker_, muted ? QStringLiteral("Sound on") : QStringLiteral("Sound off"));
  };
  showMuted(controller_->isMuted());
  connect(controller_, &AlertPlayController::isMutedChanged, this, showMuted);
  speed_->bind(controller_);
  display_->bind(controller_);
  // The display lets go at once, but the new controller is fetched from the event loop: doing it
  // here would call the registry in the middle of the old one's destruction. Tied to this view,
  // the timer does nothing if the view goes first. Until it fires controller_ is null, which is
  // why the click handlers check it.
  connect(controller_, &QObject::destroyed, this, [this] {
    display_->bind(nullptr);
    QTimer::singleShot(0, this, &AlertPlayView::bindController);
  });
}

void AlertPlayView::showItemMenu(int row, const QPoint& at) {
  // The menu acts on the alarm it was opened for, found again by its identity when an entry is
  // chosen: a reload or a removal meanwhile may have moved it, or taken it away. It does not wait
  // in a loop of its own: it goes with this view, and its entries do nothing once the page
  // controller is gone.
  const auto& list = page_->shownAlarmList();
  if (row < 0 || row >= static_cast<int>(list.size())) return;
  const QString cts = list[static_cast<size_t>(row)].cts();
  // At most one item menu exists. A closed menu deletes itself, which clears the weak pointer, so
  // this delete then acts on null and has no effect.
  delete itemMenu_.data();
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("alertItemMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  AlertLiveController* page = page_;
  // With the page controller as the context, the connection ends when it does. The lambda holds
  // the alarm's cts instead of the row, and a negative index means the alarm is no longer there.
  connect(menu->addAction(S::current().play_title_download()), &QAction::triggered, page, [page, cts] {
    const int index = page->indexOfAlarm(cts);
    if (index >= 0) page->downloadAlertWhere(index);
  });
  connect(menu->addAction(S::current().play_title_delete()), &QAction::triggered, page, [page, cts] {
    const int index = page->indexOfAlarm(cts);
    if (index >= 0) page->deleteAlertWhere(index);
  });
  itemMenu_ = menu;
  menu->popup(at);
}

// Runs once at construction and again on each scale change. The strip is 16 pixels higher than its
// items, so items 100 high give a strip of 116.
void AlertPlayView::applyScale() {
  const Scale& s = Scale::instance();
  const QSize item(s.wi(140), s.hi(100));
  static_cast<AlarmItemDelegate*>(strip_->itemDelegate())->setItemSize(item);
  strip_->setFixedHeight(item.height() + 16);
  // The list view keeps the item positions it has worked out, so a new item size needs a fresh
  // layout to show.
  strip_->doItemsLayout();
  // Both sides use the width scale, which keeps the icons square when width and height scale
  // differently.
  const QSize iconSize(s.wi(22), s.wi(22));
  for (QToolButton* b : {play_, screenshot_, speaker_, full_}) b->setIconSize(iconSize);
  speed_->setStyleSheet(QStringLiteral("QToolButton { color: white; background: #55606a; border-radius: 3px;"
                                       " padding: 1px 6px; font-size: %1px; }"
                                       "QToolButton::menu-indicator { image: none; }")
                            .arg(s.spi(11)));
  toolbar_->setFixedHeight(s.hi(36));
}
