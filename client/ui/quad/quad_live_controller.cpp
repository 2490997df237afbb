#include "ui/quad/quad_live_controller.h"

#include <QDebug>
#include <QPointer>

#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "model/device_info.h"
#include "ui/camera/camera_rules.h"
#include "ui/quad/device_base.h"

namespace {
constexpr int kAvVideo = 1;
}  // namespace

QuadLiveController::QuadLiveController(QuadPorts ports, QuadSlotKey key, std::vector<Quad> devices, Timing timing)
    : ports_(std::move(ports)), key_(std::move(key)), devices_(std::move(devices)), timing_(timing) {
  prepareTimer_.setSingleShot(true);
  connect(&prepareTimer_, &QTimer::timeout, this, &QuadLiveController::prepare);
  connect(&countdownTimer_, &QTimer::timeout, this, &QuadLiveController::onCountdownTick);
}

QuadLiveController::~QuadLiveController() {
  if (attached_) ports_.listeners->detach(this);
}

const DeviceInfo* QuadLiveController::info() const {
  return camera_rules::findInfo(ports_.account->deviceInfos(), key_.deviceId);
}

QString QuadLiveController::cameraName() const { return quadCameraName(info(), key_.deviceId); }

bool QuadLiveController::isBattery() const {
  const DeviceInfo* i = info();
  return i && camera_rules::isBatteryType(i->deviceType);
}

bool QuadLiveController::isDirect() const { return ports_.connections->connectMode(key_.deviceId) == 1; }

bool QuadLiveController::decideCanPlay() const {
  const DeviceInfo* i = info();
  if (!i) return false;
  const Base* base = deviceBase(i);
  const bool online = base && base->onlineStatus() == QLatin1String("2");
  if (camera_rules::isBatteryType(i->deviceType)) return online;
  return online && ports_.connections->connectState(key_.deviceId) == camera_rules::kStateConnected;
}

void QuadLiveController::toast(const QString& text) const {
  if (ports_.toast) ports_.toast(text);
}

// ---- lifecycle ---------------------------------------------------------------------------------

void QuadLiveController::onInit() {
  ports_.listeners->attach(this);
  attached_ = true;
  canPlay_ = decideCanPlay();
  const DeviceInfo* i = info();
  streamQuality_ = i ? i->getDefultQuality() : 1;
  if (key_.deviceId.isEmpty() || !canPlay_) return;
  setVideoLoading(true);
  if (isBattery()) {
    // Woken and connected now; its video starts with its state-10 report (onStateChange).
    ports_.connections->connect(key_.deviceId);
    return;
  }
  schedulePrepare();
}

void QuadLiveController::onClose() {
  closed_ = true;
  if (attached_) ports_.listeners->detach(this);
  attached_ = false;
  prepareTimer_.stop();
  if (isPlaying_) ports_.plugin->stopVideo(key_.deviceId);
  // A player asked for goes with the slot, whether or not it plays now (stopped by its button or
  // the countdown) or its answer is still on its way.
  if (playerRequested_) ports_.plugin->destroyPlay(key_.deviceId, {});
  stopCountdown();
  if (isBattery()) ports_.connections->disconnect(key_.deviceId);
}

// ---- preparation -------------------------------------------------------------------------------

void QuadLiveController::schedulePrepare() { prepareTimer_.start(timing_.prepareDelay); }

void QuadLiveController::prepare() {
  if (closed_) return;
  playerRequested_ = true;
  QPointer<QuadLiveController> self(this);
  ports_.plugin->preparePlay(
      key_.deviceId,
      [self](qint64 texture) {
        if (!self || self->closed_) return;
        self->setTextureId(texture);
        self->setPlaying(true);
      },
      [self](const QString& error) {
        if (self) qWarning() << "quad slot" << self->key_.label() << "preparePlay failed:" << error;
      });
}

// ---- setters and their workers ----------------------------------------------------------------

void QuadLiveController::setPlaying(bool on) {
  if (on == isPlaying_) return;
  isPlaying_ = on;
  playWorker(on);
  emit isPlayingChanged(on);
}

void QuadLiveController::setMuted(bool on) {
  if (on == isMuted_) return;
  isMuted_ = on;
  muteWorker(on);
  emit isMutedChanged(on);
}

void QuadLiveController::setVideoLoading(bool on) {
  if (on == isVideoLoading_) return;
  isVideoLoading_ = on;
  emit isVideoLoadingChanged(on);
}

void QuadLiveController::setTextureId(qint64 id) {
  if (id == textureId_) return;
  textureId_ = id;
  emit textureIdChanged(id);
}

void QuadLiveController::setCountdown(int c) {
  if (c == countdown_) return;
  countdown_ = c;
  emit countdownChanged(c);
}

void QuadLiveController::setShowCountdownTip(bool on) {
  if (on == showCountdownTip_) return;
  showCountdownTip_ = on;
  emit showCountdownTipChanged(on);
}

void QuadLiveController::playWorker(bool on) {
  if (key_.deviceId.isEmpty() || !canPlay_) return;
  if (!on) {
    ports_.plugin->stopVideo(key_.deviceId);
    stopCountdown();
    setVideoLoading(false);  // a stopped video brings no picture
    return;
  }
  // A slot's video always starts without sound, and shows so.
  ports_.plugin->startVideo(key_.deviceId, streamQuality_, true);
  setMuted(true);
  continuePlay();
}

void QuadLiveController::muteWorker(bool on) {
  if (on) {
    ports_.plugin->stopAudio(key_.deviceId);
    return;
  }
  ports_.plugin->startAudio(key_.deviceId);
  // The group's other slots give up their sound.
  auto& registry = ControllerRegistry::instance();
  for (const Quad& entry : devices_) {
    if (entry.deviceId == key_.deviceId || !entry.no) continue;
    const QuadSlotKey other{key_.groupName, static_cast<int>(*entry.no), entry.deviceId};
    if (auto* peer = registry.find<QuadLiveController>(other.tag())) peer->setMuted(true);
  }
}

// ---- bottom bar --------------------------------------------------------------------------------

void QuadLiveController::play() {
  if (key_.deviceId.isEmpty() || !canPlay_) return;
  stopped_ = isPlaying_;
  setPlaying(!isPlaying_);
}

void QuadLiveController::setDevices(std::vector<Quad> devices) { devices_ = std::move(devices); }

void QuadLiveController::mute() {
  if (!isPlaying_) {
    toast(S::current().play_msg_not_play());
    return;
  }
  setMuted(!isMuted_);
}

void QuadLiveController::changeQuality(int code) {
  if (key_.deviceId.isEmpty() || !canPlay_) return;
  if (code != streamQuality_) {
    streamQuality_ = code;
    emit streamQualityChanged(code);
  }
  ports_.plugin->changeQuality(key_.deviceId, code);
}

std::vector<int> QuadLiveController::qualityMenu() const {
  const DeviceInfo* i = info();
  if (!i) return {};
  std::vector<int> codes = i->getQualities();
  return {codes.rbegin(), codes.rend()};
}

// ---- viewing-time limit ------------------------------------------------------------------------

void QuadLiveController::continuePlay() {
  stopped_ = false;
  setPlaying(true);
  clearCountdown();
  // The viewing-time limit belongs to relayed sessions; a direct one runs without it.
  if (isPlaying_ && !isDirect()) countdownTimer_.start(timing_.tick);
}

void QuadLiveController::stopCountdown() { countdownTimer_.stop(); }

void QuadLiveController::clearCountdown() {
  stopCountdown();
  countdownTicks_ = 0;
  setCountdown(kViewingLimitSeconds);
}

void QuadLiveController::onCountdownTick() {
  if (isDirect()) {
    // The session went direct since the countdown started: the limit no longer applies.
    clearCountdown();
    return;
  }
  ++countdownTicks_;
  setCountdown(kViewingLimitSeconds - countdownTicks_);
  if (countdown_ < 1) {
    stopped_ = true;  // ended by the limit: only the user's Continue or play starts it again
    setPlaying(false);
    stopCountdown();
  }
}

bool QuadLiveController::showStopTips() const { return !isDirect() && countdown_ <= 60; }

// ---- listeners ---------------------------------------------------------------------------------

void QuadLiveController::onStateChange(const QString& deviceId, int state) {
  if (closed_ || deviceId != key_.deviceId || state != camera_rules::kStateConnected) return;
  // A camera that was not connected when the slot started may play now.
  canPlay_ = decideCanPlay();
  if (isPlaying_) {
    // A reconnect: the camera forgot the stream, so ask for it again and restart the limit.
    if (!canPlay_) return;
    ports_.plugin->startVideo(key_.deviceId, streamQuality_, true);
    setMuted(true);
    continuePlay();
    return;
  }
  // Stopped by the user or by the viewing-time limit: a reconnect does not overrule that.
  if (stopped_) return;
  if (canPlay_) setVideoLoading(true);
  schedulePrepare();
}

void QuadLiveController::avCallback(const std::optional<QString>& pSN, std::optional<int> avType) {
  if (pSN && *pSN == key_.deviceId && avType == kAvVideo) setVideoLoading(false);
}
