/*
 * Shows one camera of the list model as a clickable card: a picture with a state badge, icons and
 * a playing mark over it, and the name below. Data arrives by two paths: refresh() reads the
 * model's roles into the widgets, while loadThumbnail() follows the shared snapshot URL and takes
 * the image in a callback. applyScale() sets the scaled sizes and ends in refresh(), because the
 * badge's size depends on its text. eventFilter() paints the picture and moves the overlays when
 * sizes change. Mouse clicks and assistive presses both end in press(), which emits the camera's
 * id.
 */
#include "ui/camera/camera_card.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "config/theme.h"
#include "kit/scale.h"
#include "ui/camera/camera_list_model.h"
#include "ui/camera/charging_animation.h"
#include "ui/camera/thumbnail_loader.h"

namespace {
// Painted while thumbnail_ is null: with no URL, after a failed load, or until the first image
// arrives.
const QString kDefaultThumbnail = QStringLiteral(":/images/corvane/ic_device_default.png");
// A card is pressed as a button is: assistive technology sees a button named after the camera,
// with the press action a click has.
class CameraCardAccessible : public QAccessibleWidget {
 public:
  explicit CameraCardAccessible(CameraCard* card) : QAccessibleWidget(card, QAccessible::Button) {}
  QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
  void doAction(const QString& name) override {
    if (name == pressAction()) static_cast<CameraCard*>(widget())->press();
    else QAccessibleWidget::doAction(name);
  }
};

// Returning null for other objects lets Qt go on to its other accessibility factories.
QAccessibleInterface* cardAccessible(const QString&, QObject* object) {
  auto* card = qobject_cast<CameraCard*>(object);
  return card ? new CameraCardAccessible(card) : nullptr;
}

// Fits the icon into a square without distorting it: a 32x16 image with side 16 becomes 16x8. An
// empty path gives a null pixmap.
QPixmap iconPixmap(const QString& path, int side) {
  if (path.isEmpty()) return {};
  return QPixmap(QStringLiteral(":/") + path).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
}  // namespace

CameraCard::CameraCard(CameraListModel* model, int row, std::shared_ptr<QProperty<QString>> snapshotUrl,
                       QWidget* parent)
    : QFrame(parent), model_(model), index_(model->index(row)), snapshotUrl_(std::move(snapshotUrl)) {
  // The factory serves the whole process, so the static installs it once, with the first card
  // built. The comma expression merely gives the static a value.
  static const bool accessible = (QAccessible::installFactory(cardAccessible), true);
  Q_UNUSED(accessible);
  setObjectName(QStringLiteral("cameraCard_") + deviceId());
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_StyledBackground);
  // The id selector keeps the white, rounded background off the child widgets. It is built from
  // the object name, which therefore has to be set first.
  setStyleSheet(QStringLiteral("#%1 { background: white; border-radius: 8px; }").arg(objectName()));
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(8);
  shadow->setOffset(0, 1);
  shadow->setColor(QColor(0, 0, 0, 60));
  setGraphicsEffect(shadow);

  picture_ = new QWidget(this);
  picture_->setObjectName(QStringLiteral("cardThumbnail"));

  overlay_ = new QWidget(picture_);
  overlay_->setObjectName(QStringLiteral("cardPlayingOverlay"));
  overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
  overlay_->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 110);"));
  playing_ = new QLabel(overlay_);
  playing_->setObjectName(QStringLiteral("cardPlaying"));
  playingMovie_ = new QMovie(QStringLiteral(":/images/corvane/playing.gif"), QByteArray(), playing_);
  playing_->setMovie(playingMovie_);
  playing_->setAttribute(Qt::WA_TranslucentBackground);
  playing_->setStyleSheet(QStringLiteral("background: transparent;"));

  badge_ = new QLabel(picture_);
  badge_->setObjectName(QStringLiteral("cardBadge"));
  badge_->setAlignment(Qt::AlignCenter);

  strip_ = new QWidget(picture_);
  strip_->setObjectName(QStringLiteral("cardIndicators"));
  strip_->setStyleSheet(QStringLiteral("#cardIndicators { background: rgba(0, 0, 0, 90); border-radius: 3px; }"));
  auto* stripRow = new QHBoxLayout(strip_);
  stripRow->setContentsMargins(3, 1, 3, 1);
  stripRow->setSpacing(2);
  signal_ = new QLabel(strip_);
  signal_->setObjectName(QStringLiteral("cardSignal"));
  battery_ = new QLabel(strip_);
  battery_->setObjectName(QStringLiteral("cardBattery"));
  shortage_ = new QLabel(strip_);
  shortage_->setObjectName(QStringLiteral("cardShortage"));
  stripRow->addWidget(signal_);
  stripRow->addWidget(battery_);
  stripRow->addWidget(shortage_);

  // The overlays are placed from their own sizes and the picture's, whichever changes last (a
  // new scale resizes them all, a new state text the badge alone).
  for (QWidget* w : std::initializer_list<QWidget*>{picture_, playing_, badge_, strip_}) w->installEventFilter(this);

  name_ = new QLabel(this);
  name_->setObjectName(QStringLiteral("cardName"));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 6, 8, 4);
  column->setSpacing(4);
  column->addWidget(picture_);
  column->addWidget(name_);

  // A notifier reports later changes and not the present value, hence the direct load after it.
  // Without a URL property the card stays on the default picture.
  if (snapshotUrl_) {
    snapshotNotifier_ = snapshotUrl_->addNotifier([this] { loadThumbnail(snapshotUrl_->value()); });
    loadThumbnail(snapshotUrl_->value());
  }
  applyScale();
  refresh();
}

// An invalid index gives an empty QVariant, so deviceId() is then an empty string.
QVariant CameraCard::value(int role) const { return index_.isValid() ? index_.data(role) : QVariant(); }

QString CameraCard::deviceId() const { return value(CameraListModel::DeviceIdRole).toString(); }

void CameraCard::applyScale() {
  const Scale& s = Scale::instance();
  setFixedHeight(s.hi(116));
  picture_->setFixedHeight(s.hi(88));
  name_->setFixedHeight(s.hi(14));
  // The lower bound keeps icons legible at small scales: a scaled side of 7.6 rounds to 8 and is
  // raised to 10. refresh() computes the same side for the pixmaps, so the two formulas must stay
  // equal.
  const int icon = qMax(10, qRound(s.r(16)));
  for (QLabel* l : {signal_, battery_, shortage_}) l->setFixedSize(icon, icon);
  // refresh() sizes the animation just once, on creating it, so an existing one has to follow a
  // new scale here.
  if (charging_) charging_->setFixedSize(icon, icon);
  const int play = qRound(s.r(24));
  playingMovie_->setScaledSize(QSize(play, play));
  playing_->setFixedSize(play, play);
  refresh();  // sizes the badge to its text at this scale
}

void CameraCard::refresh() {
  // Once the index is invalid, the card keeps what it last showed.
  if (!index_.isValid()) return;
  const Scale& s = Scale::instance();
  const bool selected = value(CameraListModel::SelectedRole).toBool();
  overlay_->setVisible(selected);
  // The movie runs just while the card is selected, so hidden overlays do not keep decoding
  // frames.
  if (selected) playingMovie_->start();
  else playingMovie_->stop();

  const QColor badgeColor = value(CameraListModel::BadgeColorRole).value<QColor>();
  badge_->setText(value(CameraListModel::BadgeTextRole).toString());
  badge_->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, %4); color: white; font-weight: bold;"
                                       " font-size: %5px; border-radius: 3px;")
                            .arg(badgeColor.red())
                            .arg(badgeColor.green())
                            .arg(badgeColor.blue())
                            .arg(badgeColor.alpha())
                            .arg(qMax(6, s.spi(7))));
  // At least its design size, and never narrower than its text: the state texts of some
  // languages are longer than the design's badge holds.
  badge_->ensurePolished();
  // The style sheet's font counts in the metrics only after polishing. With a design width of 44
  // and a margin of 3, a text 50 px wide gives 50 + 2 * 3 = 56, while one of 30 px stays at 44.
  const QFontMetrics metrics = badge_->fontMetrics();
  badge_->setFixedSize(qMax(qRound(s.r(44)), metrics.horizontalAdvance(badge_->text()) + 2 * qRound(s.r(3))),
                       qMax(qRound(s.r(16)), metrics.height()));

  const int icon = qMax(10, qRound(s.r(16)));
  auto setIcon = [icon](QLabel* label, const QString& path) {
    label->setPixmap(iconPixmap(path, icon));
    label->setVisible(!path.isEmpty());
  };
  setIcon(signal_, value(CameraListModel::SignalIconRole).toString());
  setIcon(battery_, value(CameraListModel::BatteryIconRole).toString());
  setIcon(shortage_, value(CameraListModel::ShortageIconRole).toString());
  const QString charging = value(CameraListModel::ChargingRole).toString();
  // An unchanged resource keeps its animation running instead of restarting it at each refresh. A
  // changed one replaces the widget, and an empty one just removes it.
  if (charging != chargingResource_) {
    delete charging_;
    charging_ = nullptr;
    chargingResource_ = charging;
    if (!charging.isEmpty()) {
      charging_ = new ChargingAnimation(QStringLiteral(":/") + charging, strip_);
      charging_->setFixedSize(icon, icon);
      // Position 1 puts the animation between the signal and battery icons.
      static_cast<QHBoxLayout*>(strip_->layout())->insertWidget(1, charging_);
    }
  }
  // isVisibleTo() asks whether an icon would show if the strip did. Plain isVisible() is false
  // while the strip or the card is hidden, so a hidden strip could never come back.
  const bool anyIcon = signal_->isVisibleTo(strip_) || battery_->isVisibleTo(strip_) ||
                       shortage_->isVisibleTo(strip_) || charging_;
  strip_->setVisible(anyIcon);
  strip_->adjustSize();

  name_->setText(value(CameraListModel::NameRole).toString());
  setAccessibleName(name_->text());
  name_->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: %2px;")
                           .arg(selected ? QColor(Theme::primary).name() : QStringLiteral("black"))
                           .arg(s.spi(12)));
  name_->setProperty("selected", selected);
  picture_->update();
}

void CameraCard::loadThumbnail(const QString& url) {
  const QUrl target(url);
  // The same URL is skipped only when its image is there; after a failed load, asking again
  // retries it.
  if (target == loadedUrl_ && !thumbnail_.isNull()) return;
  // Recorded before the request, so that the callback can tell an outdated answer. The previous
  // image stays on display until the new one arrives.
  loadedUrl_ = target;
  if (url.isEmpty()) {
    thumbnail_ = QPixmap();
    picture_->update();
    return;
  }
  ThumbnailLoader::instance().load(target, this, [this, target](const QImage& image) {
    if (target != loadedUrl_) return;  // a newer URL is on its way
    thumbnail_ = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    picture_->update();
  });
}

bool CameraCard::eventFilter(QObject* watched, QEvent* event) {
  // The filter paints in place of the plain widget, and returning true ends the event there.
  // Resize events are passed on.
  if (watched == picture_ && event->type() == QEvent::Paint) {
    paintThumbnail();
    return true;
  }
  if (event->type() == QEvent::Resize) placeOverlays();
  return QFrame::eventFilter(watched, event);
}

// Moves the watched overlays without resizing them, and resizes just overlay_, which is not
// watched, so placing does not trigger itself. A 44x16 badge on a 160x88 picture lands at (112,
// 68), 4 px from the right and bottom edges.
void CameraCard::placeOverlays() {
  const QSize size = picture_->size();
  overlay_->setGeometry(0, 0, size.width(), size.height());
  playing_->move((size.width() - playing_->width()) / 2, (size.height() - playing_->height()) / 2);
  badge_->move(size.width() - badge_->width() - 4, size.height() - badge_->height() - 4);
  strip_->move(4, size.height() - strip_->height() - 4);
}

void CameraCard::paintThumbnail() {
  QPainter p(picture_);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(picture_->rect(), 6, 6);
  // Set before the fill, so the grey ground gets the rounded corners too.
  p.setClipPath(clip);
  const QPixmap shown = thumbnail_.isNull() ? QPixmap(kDefaultThumbnail) : thumbnail_;
  p.fillRect(picture_->rect(), QColor(0xE6, 0xEA, 0xEC));
  if (!shown.isNull()) {
    // Cover the area, cropping what does not fit.
    const QSize scaled = shown.size().scaled(picture_->size(), Qt::KeepAspectRatioByExpanding);
    // The offset is zero or negative, which centres the crop: a 640x480 image on 160x88 scales to
    // 160x120 and starts at y = -16, losing 16 px above and below.
    const QRect target(QPoint((picture_->width() - scaled.width()) / 2, (picture_->height() - scaled.height()) / 2),
                       scaled);
    p.drawPixmap(target, shown);
  }
}

void CameraCard::press() { emit clicked(deviceId()); }

void CameraCard::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that took the press even when the pointer has left it, so
  // dragging off the card before letting go cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) press();
  QFrame::mouseReleaseEvent(event);
}
