/*
 * Drives one live view from card click to picture, with its sound, recording, quality and viewing
 * limit. A click changes the selection; after a window the selection handler tears down the old
 * player, waits, prepares the new one and starts it, over the plug-in or, for battery cameras,
 * once the connection is up. Setters ignore equal values, and some run a worker that talks to the
 * ports before the change signal goes out. Late callbacks are filtered by a generation number and
 * by guarded pointers. The device list is copied separately, in slices, and loading ends when both
 * the load and the copy are done.
 */
#include "ui/camera/camera_controller.h"

#include <QDebug>
#include <QPointer>

#include "generated/l10n.h"
#include "model/device_list_beans.h"
#include "ui/camera/camera_rules.h"

namespace {
constexpr int kMsgFocus = 279;
constexpr int kAvVideo = 1;
}  // namespace

// The selection and prepare timers fire once per start, while the record and countdown timers
// repeat until stopped. The prepare timer reads the pending id and generation when it fires; they
// still belong together because each place that raises the generation also stops this timer.
CameraController::CameraController(CameraPorts ports, Timing timing) : ports_(std::move(ports)), timing_(timing) {
  selectionTimer_.setSingleShot(true);
  prepareTimer_.setSingleShot(true);
  QObject::connect(&selectionTimer_, &QTimer::timeout, this, &CameraController::runSelectionHandler);
  QObject::connect(&prepareTimer_, &QTimer::timeout, this, [this] { prepare(pendingPrepareId_, generation_); });
  QObject::connect(&recordTimer_, &QTimer::timeout, this, &CameraController::onRecordTick);
  QObject::connect(&countdownTimer_, &QTimer::timeout, this, &CameraController::onCountdownTick);
}

// Covers a controller destroyed without onClose; attached_ keeps the listener from being detached
// a second time.
CameraController::~CameraController() {
  if (attached_) ports_.connections->detach(this);
}

void CameraController::onInit() {
  initCameraList();
  ports_.connections->attach(this);
  attached_ = true;
}

void CameraController::onClose() {
  // A recording never outlives the screen that started it.
  setRecording(false);
  if (attached_) ports_.connections->detach(this);
  attached_ = false;
}

void CameraController::toast(const QString& text) const {
  if (ports_.toast) ports_.toast(text);
}

// ---- records -----------------------------------------------------------------------------------

const ConDevices* CameraController::bindingOf(const QString& deviceId) const {
  return camera_rules::findBinding(ports_.account->conDevices(), deviceId);
}

const DeviceInfo* CameraController::infoOf(const QString& deviceId) const {
  return camera_rules::findInfo(ports_.account->deviceInfos(), deviceId);
}

std::optional<int> CameraController::connectStateOf(const QString& deviceId) const {
  return ports_.connections->connectState(deviceId);
}

// Returns the codes in reverse, so {1, 2, 3} becomes {3, 2, 1}, and an empty list when the
// selected id is not among the shown devices. The named local matters: both reverse iterators must
// come from the same vector.
std::vector<int> CameraController::qualityMenu() const {
  for (const DeviceInfo& info : devices_) {
    if (info.deviceId == selectedDeviceId_) {
      std::vector<int> codes = info.getQualities();
      return {codes.rbegin(), codes.rend()};
    }
  }
  return {};
}

bool CameraController::selectedSupportsPtz() const {
  const DeviceInfo* info = infoOf(selectedDeviceId_);
  return info && info->isSupportPtz();
}

// ---- setters and their workers ----------------------------------------------------------------

void CameraController::setLoading(bool on) {
  if (on == isLoading_) return;
  isLoading_ = on;
  emit isLoadingChanged(on);
}

void CameraController::setVideoLoading(bool on) {
  if (on == isVideoLoading_) return;
  isVideoLoading_ = on;
  emit isVideoLoadingChanged(on);
}

void CameraController::setSelectedDeviceId(const QString& id) {
  if (id == selectedDeviceId_) return;
  // The new id is stored before the worker runs and before the signal, so a slot that reads
  // selectedDeviceId sees the new value with the handler's window already open.
  selectedDeviceId_ = id;
  selectionWorker();
  emit selectedDeviceIdChanged(id);
}

void CameraController::setTextureId(qint64 id) {
  if (id == textureId_) return;
  textureId_ = id;
  emit textureIdChanged(id);
}

void CameraController::setPlaying(bool on) {
  if (on == isPlaying_) return;
  // Set before the worker because playWorker may reach continuePlay, which calls setPlaying(true)
  // again; that nested call then finds an equal value and returns instead of starting the video
  // twice.
  isPlaying_ = on;
  playWorker(on);
  // With no player the worker puts the flag back to false itself, and then neither true nor false
  // is announced.
  if (isPlaying_ == on) emit isPlayingChanged(on);
}

void CameraController::setRecording(bool on) {
  if (on == isRecording_) return;
  // The worker can call setRecording(false) from inside this call. The inner call then announces
  // false, and the outer one must not follow it with a stale true.
  isRecording_ = on;
  recordWorker(on);
  // The worker may have switched it back (no folder to record into).
  if (isRecording_ == on) emit isRecordingChanged(on);
}

void CameraController::setMuted(bool on) {
  if (on == isMuted_) return;
  isMuted_ = on;
  muteWorker(on);
  emit isMutedChanged(on);
}

void CameraController::setStreamQuality(int q) {
  if (q == streamQuality_) return;
  streamQuality_ = q;
  emit streamQualityChanged(q);
}

void CameraController::setHovering(bool on) {
  if (on == isHovering_) return;
  isHovering_ = on;
  emit isHoveringChanged(on);
}

void CameraController::setFocus(bool on) {
  if (on == isFocus_) return;
  isFocus_ = on;
  emit isFocusChanged(on);
}

void CameraController::setDualLens(bool on) {
  if (on == isDualLens_) return;
  isDualLens_ = on;
  emit isDualLensChanged(on);
}

void CameraController::setZoomVerge(const QString& z) {
  if (z == zoomVerge_) return;
  zoomVerge_ = z;
  emit zoomVergeChanged(z);
}

void CameraController::setRecordTime(const QString& t) {
  if (t == recordTime_) return;
  recordTime_ = t;
  emit recordTimeChanged(t);
}

// The stop tip is computed from the countdown, so its signal goes out with each new value.
void CameraController::setCountdown(int c) {
  if (c == countdown_) return;
  countdown_ = c;
  emit countdownChanged(c);
  emit showStopTipsChanged();
}

void CameraController::setShowCountdownTip(bool on) {
  if (on == showCountdownTip_) return;
  showCountdownTip_ = on;
  emit showCountdownTipChanged(on);
}

void CameraController::setPlayingDeviceId(std::optional<QString> id) {
  if (id == playingDeviceId_) return;
  playingDeviceId_ = std::move(id);
  emit showStopTipsChanged();
}

void CameraController::playWorker(bool on) {
  if (!playingDeviceId_) {
    // Without a player nothing plays, so nothing may look as if it did.
    if (on) isPlaying_ = false;
    return;
  }
  // Taken as a copy, so the id stays the same through the port calls below even if one of them
  // leads to a change of playingDeviceId_.
  const QString id = *playingDeviceId_;
  if (!on) {
    ports_.plugin->stopVideo(id);
    ports_.connections->disconnect(id);
    stopCountdown();
    return;
  }
  const auto infos = ports_.account->deviceInfos();
  if (!infos) return;
  const DeviceInfo* info = camera_rules::findInfo(infos, id);
  if (!info) {
    qWarning() << "play: no device information for" << id;
    return;
  }
  if (camera_rules::isBatteryType(info->deviceType)) {
    // Its video starts when the connection reports state 10 (onStateChange).
    ports_.connections->connect(id);
    return;
  }
  // The current quality and mute flag travel with the start, so choices made while the video was
  // stopped take effect here.
  ports_.plugin->startVideo(id, streamQuality_, isMuted_);
  continuePlay();
}

void CameraController::recordWorker(bool on) {
  if (!on) {
    stopRecordingNow();
    return;
  }
  if (!hasPlayingVideo()) return;
  const QString id = *playingDeviceId_;
  const std::optional<QString> folder = ports_.account->recordDir(id);
  if (!folder) {
    // Nothing records, so nothing may look as if it did.
    setRecording(false);
    return;
  }
  recordingDeviceId_ = id;
  recordTicks_ = 0;
  setRecordTime(camera_rules::recordClockText(0));
  recordTimer_.start(timing_.tick);
  QPointer<CameraController> self(this);
  // The callback can come late, after this recording was stopped or another camera's has begun.
  // The error is still shown, but the state changes only if the recorded id is still this one.
  ports_.plugin->startRecord(id, *folder, [self, id](const QString& error) {
    if (!self) return;
    self->toast(recordFailedText(error));
    // Nothing records, so nothing may look as if it did (and there is nothing to stop).
    if (self->recordingDeviceId_ != id) return;
    // Cleared before setRecording(false), because stopRecordingNow sends a stop to the plug-in
    // whenever an id is still stored.
    self->recordingDeviceId_.reset();
    self->setRecording(false);
  });
}

QString CameraController::recordFailedText(const QString& error) {
  return QStringLiteral("Recording failed (%1)").arg(error);
}

void CameraController::stopRecordingNow() {
  recordTimer_.stop();
  recordTicks_ = 0;
  setRecordTime(camera_rules::recordClockText(0));
  if (recordingDeviceId_) {
    // Copied before the reset, which destroys the stored string. Clearing first also makes a late
    // start failure for this recording leave the state alone.
    const QString id = *recordingDeviceId_;
    recordingDeviceId_.reset();
    QPointer<CameraController> self(this);
    ports_.plugin->stopRecord(id, [self](const QString& error) {
      if (self) self->toast(recordFailedText(error));
    });
  }
}

// The clock counts timer ticks rather than elapsed time, so its text advances by one step per
// tick.
void CameraController::onRecordTick() {
  ++recordTicks_;
  setRecordTime(camera_rules::recordClockText(recordTicks_));
}

void CameraController::muteWorker(bool on) {
  // Without a player only the flag changes; the next startVideo receives it.
  if (!playingDeviceId_) return;
  if (on) ports_.plugin->stopAudio(*playingDeviceId_);
  else ports_.plugin->startAudio(*playingDeviceId_);
}

// ---- selection ---------------------------------------------------------------------------------

void CameraController::onCardClick(const QString& deviceId) {
  // The account's record is preferred, and the copy in the shown list serves when the account has
  // none for this id.
  const DeviceInfo* info = infoOf(deviceId);
  if (!info) {
    for (const DeviceInfo& shown : devices_) {
      if (shown.deviceId == deviceId) info = &shown;
    }
  }
  if (!info || !camera_rules::canSelect(*info, bindingOf(deviceId), connectStateOf(deviceId))) return;
  setVideoLoading(true);
  setSelectedDeviceId(deviceId);
}

// With the default 1000 ms window, clicks at 0, 300 and 900 ms give one handler run at 1000 ms,
// for the third camera. Restarting the timer on each click would instead postpone the run for as
// long as clicks keep coming.
void CameraController::selectionWorker() {
  // One run per window: the first change opens it, later changes fall into it, and the handler
  // takes the selection as it stands when the window closes.
  if (!selectionTimer_.isActive()) selectionTimer_.start(timing_.selectionWindow);
}

void CameraController::runSelectionHandler() {
  const QString v = selectedDeviceId_;
  if (v.isEmpty()) return;
  const DeviceInfo* info = infoOf(v);
  setStreamQuality(info ? info->getDefultQuality() : 1);
  setFocus(false);
  const Capability* cap = info && info->info && info->info->capability ? &*info->info->capability : nullptr;
  setDualLens(cap && cap->get("dualLens") == QLatin1String("1"));
  const QString verge = cap ? cap->get("dualLensZoomVerge") : QString();
  // The fallback applies only to a null string, which also stands for a missing capability; an
  // empty but non-null value is kept.
  setZoomVerge(verge.isNull() ? QStringLiteral("4") : verge);
  if (isDualLens_) ports_.plugin->getFocus(v);
  if (isRecording_) setRecording(false);  // the worker sends "stopRecord" to the recording camera

  // The callbacks keep this number by value. Any later handler run or reset raises the member, and
  // a callback that finds a different number knows it has been overtaken.
  const quint64 generation = ++generation_;
  targetDeviceId_ = v;
  prepareTimer_.stop();
  auto schedulePrepare = [this, v] {
    pendingPrepareId_ = v;
    prepareTimer_.start(timing_.prepareDelay);
  };
  if (playingDeviceId_) {
    // Must precede destroyPlay and needs playingDeviceId_ still set, since playWorker uses it to
    // stop the video and disconnect. The new player is scheduled only once the old one reports it
    // is gone.
    setPlaying(false);
    QPointer<CameraController> self(this);
    ports_.plugin->destroyPlay(*playingDeviceId_, [self, generation, schedulePrepare] {
      if (self && generation == self->generation_) schedulePrepare();
    });
  } else {
    schedulePrepare();
  }
}

void CameraController::prepare(const QString& deviceId, quint64 generation) {
  QPointer<CameraController> self(this);
  ports_.plugin->preparePlay(
      deviceId,
      [self, deviceId, generation](qint64 texture) {
        if (!self) return;
        if (generation != self->generation_) {
          // Overtaken by a later selection or a reset: its player goes, unless the newest
          // selection wants the same camera again.
          if (deviceId != self->targetDeviceId_) self->ports_.plugin->destroyPlay(deviceId, {});
          return;
        }
        // The id and texture are in place before playing turns on, because playWorker does nothing
        // but switch the flag back when no id is set.
        self->setPlayingDeviceId(deviceId);
        self->setTextureId(texture);
        self->setPlaying(true);
      },
      [self, deviceId, generation](const QString& error) {
        if (!self) return;
        qWarning() << "preparePlay failed for" << deviceId << error;
        if (generation != self->generation_) return;
        // The id is kept even though preparation failed. Playing stays off, so the recording,
        // sound and PTZ actions refuse, while play() still has a camera to start.
        self->setPlayingDeviceId(deviceId);
        self->setVideoLoading(false);  // no picture is coming
      });
}

// ---- live view operations ----------------------------------------------------------------------

void CameraController::initCameraList() {
  setLoading(true);
  loadEnded_ = false;
  QPointer<CameraController> self(this);
  ports_.account->getDeviceList(
      [self] {
        if (!self) return;
        // The end of the load and the end of the copy can come in either order; whichever is last
        // finds the other done and turns loading off.
        self->loadEnded_ = true;
        self->endLoadingWhenTaken();
      },
      [self](const QString& message) {
        if (self) self->toast(message);
      },
      [self](const std::shared_ptr<std::vector<DeviceInfo>>& infos) {
        if (self && infos) self->takeDevices(infos);
      });
}

namespace {
// Records copied per turn of the event loop.
constexpr size_t kTakeSlice = 500;
}  // namespace

void CameraController::takeDevices(std::shared_ptr<std::vector<DeviceInfo>> infos) {
  // A copy already under way has its next slice queued. Replacing the intake lets that queued call
  // carry on with the new records, whereas starting another would leave two chains running.
  const bool running = intake_.has_value();
  intake_ = Intake{infos, ports_.account->deviceInfosVersion(), {}};
  intake_->taken.reserve(infos->size());
  if (!running) takeSlice();
}

void CameraController::takeSlice() {
  if (!intake_) return;
  Intake& in = *intake_;
  if (const quint64 version = ports_.account->deviceInfosVersion(); version != in.version) {
    // A later load replaced the records meanwhile: the copy starts again from them.
    in.version = version;
    in.taken.clear();
    in.taken.reserve(in.from->size());
  }
  const size_t size = in.from->size();
  // For 1200 records the slices end at 500, 1000 and 1200: the first is copied at once, the others
  // on later turns of the event loop. The size of taken doubles as the read position.
  const size_t end = std::min(size, in.taken.size() + kTakeSlice);
  in.taken.insert(in.taken.end(), in.from->begin() + static_cast<std::ptrdiff_t>(in.taken.size()),
                  in.from->begin() + static_cast<std::ptrdiff_t>(end));
  if (end < size) {
    QTimer::singleShot(0, this, &CameraController::takeSlice);
    return;
  }
  if (devices_.empty()) devices_.swap(in.taken);
  else devices_.insert(devices_.end(), std::make_move_iterator(in.taken.begin()), std::make_move_iterator(in.taken.end()));
  // Emptied before the signal and the loading check, since endLoadingWhenTaken treats a present
  // intake as a copy still running. The reference in is dead from here on.
  intake_.reset();
  emit devicesChanged();
  endLoadingWhenTaken();
}

void CameraController::endLoadingWhenTaken() {
  if (loadEnded_ && !intake_) setLoading(false);
}

void CameraController::play() {
  if (!playingDeviceId_) {
    toast(S::current().play_empty());
    return;
  }
  setPlaying(!isPlaying_);
}

void CameraController::mute() {
  if (!hasPlayingVideo()) {
    toast(S::current().play_msg_not_play());
    return;
  }
  setMuted(!isMuted_);
}

void CameraController::record() {
  if (!hasPlayingVideo()) {
    toast(S::current().play_msg_not_play());
    return;
  }
  setRecording(!isRecording_);
}

void CameraController::screenshot() {
  if (!hasPlayingVideo()) {
    toast(S::current().play_msg_not_play());
    return;
  }
  const QString id = *playingDeviceId_;
  const std::optional<QString> folder = ports_.account->imageDir(id);
  if (!folder) return;
  toast(QStringLiteral("Success!"));
  ports_.plugin->snapshot(id, *folder);
}

void CameraController::tipNotPlaying() const { toast(S::current().play_msg_not_play()); }

// False without a player; otherwise every mode except 1, the direct one, counts as limited.
bool CameraController::isLimited() const {
  return playingDeviceId_ && ports_.connections->connectMode(*playingDeviceId_) != 1;
}

void CameraController::continuePlay() {
  if (!playingDeviceId_) {
    // No player to continue (the tab was left, nothing was selected): nothing starts and nothing
    // waits for a picture.
    clearCountdown();
    setVideoLoading(false);
    toast(S::current().play_empty());
    return;
  }
  // Does nothing when called from playWorker or after a reconnect, where the flag is already set.
  // Otherwise it starts the video through the worker.
  setPlaying(true);
  clearCountdown();
  // The viewing-time limit belongs to relayed sessions; a direct one runs without it.
  if (isPlaying_ && isLimited()) countdownTimer_.start(timing_.tick);
}

// Keeps the ticks and the shown value, unlike clearCountdown, which also returns them to the full
// limit.
void CameraController::stopCountdown() { countdownTimer_.stop(); }

void CameraController::clearCountdown() {
  stopCountdown();
  countdownTicks_ = 0;
  setCountdown(kViewingLimitSeconds);
}

void CameraController::onCountdownTick() {
  if (!isLimited()) {
    // The session went direct since the countdown started: the limit no longer applies.
    clearCountdown();
    return;
  }
  ++countdownTicks_;
  // At tick 540 the value is 60 and the stop tip may show; at tick 600 it is 0 and playback stops.
  // With the default one-second tick that is ten minutes.
  setCountdown(kViewingLimitSeconds - countdownTicks_);
  if (countdown_ < 1) {
    setPlaying(false);
    stopCountdown();
  }
}

bool CameraController::showStopTips() const { return isLimited() && countdown_ <= 60; }

void CameraController::ptzControl(int cmd) {
  if (!hasPlayingVideo()) {
    toast(S::current().play_msg_not_play());
    return;
  }
  ports_.plugin->ptzControl(*playingDeviceId_, cmd);
}

void CameraController::changeQuality(int code) {
  // Needs a player but not a running video: a quality picked while paused is stored and used at
  // the next start.
  if (!playingDeviceId_) {
    toast(S::current().play_msg_not_play());
    return;
  }
  setStreamQuality(code);
  ports_.plugin->changeQuality(*playingDeviceId_, code);
}

void CameraController::changeFoces(bool focus) {
  setFocus(focus);
  ports_.plugin->changeFocus(selectedDeviceId_, focus ? 1 : 0);
}

void CameraController::reset() {
  // Every pending step of an earlier selection is void from here on.
  ++generation_;
  // With no target left, a player that finishes preparing after this point matches neither the
  // generation nor the target, and is destroyed in prepare's callback.
  targetDeviceId_.clear();
  selectionTimer_.stop();
  prepareTimer_.stop();
  // The recording ends first, while the camera still plays.
  setRecording(false);
  // Runs while playingDeviceId_ is still set, as the worker needs it to stop the video and drop
  // the connection.
  setPlaying(false);
  setMuted(false);
  setStreamQuality(1);
  setFocus(false);
  setSelectedDeviceId(QStringLiteral(""));
  // Stopped again because clearing the selection just above is itself a change and opens a new
  // window through selectionWorker.
  selectionTimer_.stop();
  setPlayingDeviceId(std::nullopt);
  clearCountdown();
  setVideoLoading(false);
  setTextureId(0);
  ports_.plugin->stopVideo(QString());
  ports_.plugin->destroyPlay(QString(), {});
}

// ---- listeners ---------------------------------------------------------------------------------

void CameraController::msgCallback(const std::optional<QString>& pSN, std::optional<int> nMsgType,
                                   const std::optional<QString>& pMsg, const std::optional<QString>&) {
  // A missing message type compares unequal and is dropped, as are reports for cameras other than
  // the selected one.
  if (nMsgType != kMsgFocus || !pSN || *pSN != selectedDeviceId_) return;
  setFocus(pMsg && *pMsg == QLatin1String("1"));
}

void CameraController::avCallback(const std::optional<QString>& pSN, std::optional<int> avType) {
  // The loading state ends when video is reported for the selected camera, not when the start is
  // requested.
  if (pSN && *pSN == selectedDeviceId_ && avType == kAvVideo) setVideoLoading(false);
}

void CameraController::onStateChange(const QString& deviceId, int state) {
  // A reconnect restarts the video only when the user still wants it.
  if (!playingDeviceId_ || deviceId != *playingDeviceId_ || state != camera_rules::kStateConnected) return;
  if (!isPlaying_) return;
  // This is where a battery camera's video first starts, after playWorker only asked for the
  // connection. Through continuePlay each such report also restarts the countdown from the full
  // limit.
  ports_.plugin->startVideo(deviceId, streamQuality_, isMuted_);
  continuePlay();
}

void CameraController::connectStatesChanged(const QString& deviceId) { emit cardStatesChanged(deviceId); }
