/*
 * Small controls for the live view: a direction pad, a quality button with its menu, a recording
 * badge and a pair of lens buttons. They keep no camera state of their own. Input becomes a call
 * on the controller, and the texts and highlights change when its signals arrive, so a click by
 * itself does not alter what they show. None of them listens for scale changes; after construction
 * the owner must call applyScale() on each and then place or lay them out again.
 */
#include "ui/camera/live_controls.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

#include "config/theme.h"
#include "kit/scale.h"
#include "model/device_info.h"
#include "ui/camera/camera_controller.h"
#include "ui/camera/icon_button.h"

namespace {
QIcon icon(const char* name) { return QIcon(QStringLiteral(":/images/corvane/") + QLatin1String(name)); }
}  // namespace

// ---- PTZ pad -----------------------------------------------------------------------------------

PtzControlView::PtzControlView(CameraController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("ptzPad"));
  struct Dir {
    const char* name;
    const char* iconName;
    int cmd;
    const char* tip;
  };
  // Keep the order left, up, right, down: applyScale() matches its positions to the buttons by
  // index.
  static const Dir dirs[] = {{"ptzLeft", "ic_direction_left_light.png", 3, "Turn left"},
                             {"ptzUp", "ic_direction_up_light.png", 1, "Turn up"},
                             {"ptzRight", "ic_direction_right_light.png", 4, "Turn right"},
                             {"ptzDown", "ic_direction_down_light.png", 2, "Turn down"}};
  for (const Dir& d : dirs) {
    auto* b = new QPushButton(this);
    b->setObjectName(QLatin1String(d.name));
    setTip(b, QLatin1String(d.tip));
    b->setIcon(icon(d.iconName));
    b->setFocusPolicy(Qt::NoFocus);
    const int cmd = d.cmd;
    // Uses pressed and released, not clicked, so the command goes out as the button goes down and
    // 0 ends the move when it comes up.
    connect(b, &QPushButton::pressed, this, [this, cmd] { controller_->ptzControl(cmd); });
    connect(b, &QPushButton::released, this, [this] { controller_->ptzControl(0); });
    buttons_ << b;
  }
  applyScale();
}

void PtzControlView::applyScale() {
  const Scale& s = Scale::instance();
  const int side = qRound(s.r(120));
  const int b = qRound(s.r(28));
  setFixedSize(side, side);
  // With a side of 120 and buttons of 28, left is at (0, 46), up at (46, 0), right at (92, 46) and
  // down at (46, 92).
  const QPoint at[] = {{0, (side - b) / 2}, {(side - b) / 2, 0}, {side - b, (side - b) / 2}, {(side - b) / 2, side - b}};
  for (int i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setGeometry(QRect(at[i], QSize(b, b)));
    buttons_[i]->setIconSize(QSize(b * 2 / 3, b * 2 / 3));
    // A radius of half the side makes the button round.
    buttons_[i]->setStyleSheet(QStringLiteral("QPushButton { background: white; border: none; border-radius: %1px; }"
                                              "QPushButton:pressed { background: #d0e4ff; }")
                                   .arg(b / 2));
  }
}

void PtzControlView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Alpha 90 of 255 is about a third, so the picture shows through the disc.
  p.setBrush(QColor(255, 255, 255, 90));
  p.drawEllipse(rect());
}

void PtzControlView::hideEvent(QHideEvent*) {
  // A move must never outlive the pad that started it.
  for (QPushButton* b : buttons_) {
    // setDown(false) does not emit released(), so the stop has to be sent here. A pad hidden with
    // no button held sends nothing.
    if (b->isDown()) b->setDown(false), controller_->ptzControl(0);
  }
}

// ---- quality menu ------------------------------------------------------------------------------

QualityPopMenu::QualityPopMenu(CameraController* controller, QWidget* parent)
    : QPushButton(parent), controller_(controller) {
  setObjectName(QStringLiteral("qualityMenu"));
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QPushButton::clicked, this, &QualityPopMenu::open);
  connect(controller_, &CameraController::streamQualityChanged, this, &QualityPopMenu::refresh);
  // The text for a quality code is looked up with the device id, so a new selection can change the
  // label even when the code stays the same.
  connect(controller_, &CameraController::selectedDeviceIdChanged, this, &QualityPopMenu::refresh);
  applyScale();
  refresh();
}

void QualityPopMenu::applyScale() {
  const Scale& s = Scale::instance();
  setFixedSize(s.wi(48), s.hi(24));
  setStyleSheet(QStringLiteral("QPushButton { background: #d8d8d8; color: black; border: none; border-radius: 3px;"
                               " font-size: %1px; }")
                    .arg(s.spi(12)));
}

void QualityPopMenu::refresh() {
  setText(DeviceInfo::getQualityText(controller_->selectedDeviceId(), controller_->streamQuality()));
}

// Built afresh for each opening, so the entries match what the controller offers at that moment.
QMenu* QualityPopMenu::buildMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("qualityPopup"));
  menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: %1px; padding: 0 16px; }").arg(Scale::instance().hi(30)));
  for (int code : controller_->qualityMenu()) {
    QAction* a = menu->addAction(DeviceInfo::getQualityText(controller_->selectedDeviceId(), code));
    a->setData(code);
    // Captures the code by value, since the loop variable is gone by the time an entry is chosen.
    // The button's label is left to streamQualityChanged.
    connect(a, &QAction::triggered, this, [this, code] { controller_->changeQuality(code); });
  }
  return menu;
}

void QualityPopMenu::open() {
  // Without a selected device no menu is built; the controller gives its notice instead.
  if (controller_->selectedDeviceId().isEmpty()) {
    controller_->tipNotPlaying();
    return;
  }
  QMenu* menu = buildMenu();
  // popup() returns at once, so the menu cannot be deleted here. Without this attribute each
  // opening would leave another menu behind as a child of the button.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // (0, height()) is the button's lower left corner, so the menu opens just below it.
  menu->popup(mapToGlobal(QPoint(0, height())));
}

// ---- recording badge ---------------------------------------------------------------------------

RecordAnimView::RecordAnimView(CameraController* controller, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("recordBadge"));
  // Lets clicks pass through the badge to the widget beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  dot_ = new QLabel(this);
  // Shows the current time at once; the signal connected below reports only later changes.
  clock_ = new QLabel(controller->recordTime(), this);
  clock_->setObjectName(QStringLiteral("recordClock"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(dot_, 0, Qt::AlignVCenter);
  row->addWidget(clock_, 0, Qt::AlignVCenter);
  connect(controller, &CameraController::recordTimeChanged, clock_, &QLabel::setText);
  applyScale();
}

void RecordAnimView::applyScale() {
  const Scale& s = Scale::instance();
  // At least 4 pixels, so the dot stays visible at small scales. Half of `d` as the radius makes
  // it round.
  const int d = qMax(4, qRound(s.r(8)));
  dot_->setFixedSize(d, d);
  dot_->setStyleSheet(QStringLiteral("background: #FF5252; border-radius: %1px;").arg(d / 2));
  clock_->setStyleSheet(QStringLiteral("color: white; font-size: %1px;").arg(s.spi(12)));
  adjustSize();
}

// ---- lens buttons ------------------------------------------------------------------------------

LensButtons::LensButtons(CameraController* controller, QWidget* parent) : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("lensButtons"));
  wide_ = new QPushButton(QStringLiteral("1X"), this);
  wide_->setObjectName(QStringLiteral("lensWide"));
  tele_ = new QPushButton(this);
  tele_->setObjectName(QStringLiteral("lensTele"));
  for (QPushButton* b : {wide_, tele_}) b->setFocusPolicy(Qt::NoFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(wide_);
  row->addWidget(tele_);
  connect(wide_, &QPushButton::clicked, this, [this] {
    // A click on the lens already in use sends nothing. Otherwise the highlight moves when
    // isFocusChanged brings the new state to refresh().
    if (controller_->isFocus()) controller_->changeFoces(false);
  });
  connect(tele_, &QPushButton::clicked, this, [this] {
    if (!controller_->isFocus()) controller_->changeFoces(true);
  });
  connect(controller_, &CameraController::isFocusChanged, this, &LensButtons::refresh);
  connect(controller_, &CameraController::zoomVergeChanged, this, &LensButtons::refresh);
  applyScale();
}

void LensButtons::applyScale() {
  const Scale& s = Scale::instance();
  for (QPushButton* b : {wide_, tele_}) b->setFixedSize(s.wi(48), s.hi(24));
  // The font size is part of the style sheets refresh() builds, so a new scale needs them rebuilt.
  // This also gives the constructor its first refresh.
  refresh();
}

void LensButtons::refresh() {
  // The controller supplies only the factor: "6" becomes "6X".
  tele_->setText(controller_->zoomVerge() + QLatin1Char('X'));
  const QString blue = QColor(Theme::primary).name();
  const int font = Scale::instance().spi(12);
  // Builds one button's style: the active lens gets the theme colour for border and text, the
  // other a grey border and white text. `radius` must follow border-radius: 0, because the later
  // rule wins; it rounds the outer corners only, so the two buttons join into one strip.
  auto style = [&](bool on, const char* radius) {
    return QStringLiteral("QPushButton { background: transparent; font-size: %1px; border: 1px solid %2; color: %3;"
                          " border-radius: 0; %4 }")
        .arg(font)
        .arg(on ? blue : QStringLiteral("#8a9499"))
        .arg(on ? blue : QStringLiteral("white"))
        .arg(QLatin1String(radius));
  };
  wide_->setStyleSheet(style(!controller_->isFocus(), "border-top-left-radius: 4px; border-bottom-left-radius: 4px;"));
  tele_->setStyleSheet(style(controller_->isFocus(), "border-top-right-radius: 4px; border-bottom-right-radius: 4px;"));
  // The style sheets do not use this property; it lets other code read which lens is highlighted.
  wide_->setProperty("highlighted", !controller_->isFocus());
  tele_->setProperty("highlighted", controller_->isFocus());
}
