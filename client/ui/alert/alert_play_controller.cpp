/*
 * Opens an alarm's clip or picture and drives the one player that may exist at a time. A click
 * goes through open to initPlayer, which drops the old player, makes a new one and announces it;
 * the player's state reports then come back through onPlayerState. Mute and speed belong to the
 * controller and are applied to each new player, so they outlive the clip they were set on.
 * Screenshots are asked of the player and written when its answer arrives.
 */
#include "ui/alert/alert_play_controller.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

#include "generated/l10n.h"
#include "model/alarms.h"
#include "model/safe_names.h"
#include "ui/alert/alert_live_controller.h"
#include "ui/alert/alert_logic.h"
#include "utils/path_util.h"

Q_DECLARE_LOGGING_CATEGORY(lcAlert)

AlertPlayController::AlertPlayController(AlertServices services) : services_(std::move(services)) {}

AlertPlayController::~AlertPlayController() { release(); }

void AlertPlayController::onClose() { release(); }

// Disconnecting first keeps the dying player from reporting back here, and the signal comes after
// the reset so that listeners asking videoController() already get null. Without a player it does
// nothing, so onClose followed by the destructor is fine.
void AlertPlayController::release() {
  if (!player_) return;
  player_->disconnect(this);
  player_.reset();
  emit playerChanged(nullptr);
}

void AlertPlayController::open(AlertLiveController& page, int index) {
  const auto& list = page.shownAlarmList();
  if (index < 0 || index >= static_cast<int>(list.size())) return;
  page.setPlayingIndex(index);
  const Alarms& alarm = list[static_cast<size_t>(index)];
  const QString clip = alert::videoUrl(alarm);
  if (!clip.isEmpty()) return initPlayer(clip, true);
  const QString picture = alert::originalPictureUrl(alarm);
  if (!picture.isEmpty()) initPlayer(picture, false);
}

// The order matters: speed, volume and the state connection are in place before initialize, and
// play comes last, after listeners have heard of the player and the media. A refused clip leaves
// nothing open, with an empty URL.
void AlertPlayController::initPlayer(const QString& url, bool isVideo) {
  release();
  setPlaying(false);
  if (isVideo) {
    // Clips come from the cloud over TLS; anything else is not opened.
    const QUrl u(url);
    if (u.scheme() != QLatin1String("https") || u.host().isEmpty() || !services_.makePlayer) {
      qCWarning(lcAlert) << "clip not opened:" << u.scheme() << u.host();
      mediaUrl_ = QString("");
      isVideo_ = false;
      emit mediaChanged();
      return;
    }
    player_ = services_.makePlayer(url);
    player_->setPlaybackSpeed(speed_);
    if (isMuted_) player_->setVolume(0.0);
    wasPlaying_ = wasCompleted_ = false;
    connect(player_.get(), &VideoPlayer::stateChanged, this, &AlertPlayController::onPlayerState);
    player_->initialize();
    emit playerChanged(player_.get());
  }
  mediaUrl_ = url;
  isVideo_ = isVideo;
  emit mediaChanged();
  if (isVideo && player_) player_->play();
}

// Comparing with the previous report keeps a click's effect: after playOrPause has cleared the
// flag, a late report that still says playing is no new start and does not set it again.
void AlertPlayController::onPlayerState() {
  if (!player_) return;
  // Only the moments it starts playing and completes move the flag.
  const bool playing = player_->isPlaying(), completed = player_->isCompleted();
  if (playing && !wasPlaying_) setPlaying(true);
  if (completed && !wasCompleted_) setPlaying(false);
  wasPlaying_ = playing;
  wasCompleted_ = completed;
  if (!player_->errorText().isEmpty()) qCWarning(lcAlert) << "clip player:" << player_->errorText();
}

void AlertPlayController::setPlaying(bool on) {
  if (isPlaying_ == on) return;
  isPlaying_ = on;
  emit isPlayingChanged(on);
}

bool AlertPlayController::needsPlaying() {
  if (isPlaying_) return true;
  if (services_.toast) services_.toast(S::current().play_msg_not_play());
  return false;
}

void AlertPlayController::playOrPause() {
  if (!isVideo_ || !player_) return;
  if (isPlaying_) player_->pause();
  else player_->play();
  setPlaying(!isPlaying_);
}

void AlertPlayController::mute() {
  if (!isVideo_ || !player_ || !needsPlaying()) return;
  // isMuted_ still holds the old state here, so a muted clip gets full volume; the flag turns
  // afterwards.
  player_->setVolume(isMuted_ ? 1.0 : 0.0);
  isMuted_ = !isMuted_;
  emit isMutedChanged(isMuted_);
}

void AlertPlayController::changeSpeed(int speed) {
  if (!isVideo_ || !player_ || !needsPlaying()) return;
  // Speeds outside 1 to 4 are pulled to the nearest end: 0 becomes 1 and 7 becomes 4.
  speed = qBound(1, speed, 4);
  player_->setPlaybackSpeed(speed);
  if (speed_ != speed) {
    speed_ = speed;
    emit speedChanged(speed);
  }
}

void AlertPlayController::screenshot(const QString& deviceId) {
  if (!isVideo_ || !player_ || !needsPlaying()) return;
  // The player answers later; the toolbar stays usable meanwhile.
  QPointer<AlertPlayController> self(this);
  // The weak pointer covers an answer that arrives after this controller is deleted; the frame is
  // then dropped.
  player_->snapshot([self, deviceId](std::optional<RgbaFrame> frame) {
    if (self) self->saveScreenshot(deviceId, frame);
  });
}

void AlertPlayController::saveScreenshot(const QString& deviceId, const std::optional<RgbaFrame>& frame) {
  // RGBA takes four bytes a pixel, so 1920x1080 needs 8,294,400 bytes. A shorter buffer would be
  // read past its end below. The product is computed in qsizetype so that large sizes don't
  // overflow int.
  if (!frame || frame->width <= 0 || frame->height <= 0 ||
      frame->bytes.size() < qsizetype(frame->width) * frame->height * 4)
    return;
  // QImage uses the frame's bytes in place, so the frame must live until the image is saved.
  const QImage image(reinterpret_cast<const uchar*>(frame->bytes.constData()), frame->width, frame->height,
                     frame->width * 4, QImage::Format_RGBA8888);
  // The id becomes part of a path, so it is checked before the directory is asked for.
  if (!safe_names::isSafeDeviceId(deviceId)) {
    qCWarning(lcAlert) << "screenshot refused for an unsafe device id";
    return;
  }
  const std::optional<QString> dir = PathUtil::getImageCacheDir(deviceId);
  if (!dir) return;
  const qint64 ms = (services_.now ? services_.now() : QDateTime::currentDateTimeUtc()).toMSecsSinceEpoch();
  const QString path = *dir + QStringLiteral("alert-") + QString::number(ms) + QStringLiteral(".png");
  // QSaveFile puts the file under its final name only on commit, so a failed write leaves no half
  // picture there.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
    qCWarning(lcAlert) << "screenshot not written:" << file.errorString();
    return;
  }
  emit screenshotSaved(path);
  if (services_.toast) services_.toast(QStringLiteral("Success!"));
}
