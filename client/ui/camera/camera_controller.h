// The Camera tab's controller: the device list, the selection and the whole state of the single
// live view (play, sound, recording, snapshot, PTZ, quality, lens, viewing-time limit).
#pragma once

#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "kit/controller.h"
#include "model/device_info.h"
#include "ui/camera/camera_ports.h"

class CameraController : public Controller {
  Q_OBJECT
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  Q_PROPERTY(bool isVideoLoading READ isVideoLoading NOTIFY isVideoLoadingChanged)
  Q_PROPERTY(QString selectedDeviceId READ selectedDeviceId NOTIFY selectedDeviceIdChanged)
  Q_PROPERTY(qint64 textureId READ textureId NOTIFY textureIdChanged)
  Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
  Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
  Q_PROPERTY(bool isMuted READ isMuted NOTIFY isMutedChanged)
  Q_PROPERTY(int streamQuality READ streamQuality NOTIFY streamQualityChanged)
  Q_PROPERTY(bool isHovering READ isHovering WRITE setHovering NOTIFY isHoveringChanged)
  Q_PROPERTY(bool isFocus READ isFocus NOTIFY isFocusChanged)
  Q_PROPERTY(bool isDualLens READ isDualLens NOTIFY isDualLensChanged)
  Q_PROPERTY(QString zoomVerge READ zoomVerge NOTIFY zoomVergeChanged)
  Q_PROPERTY(QString recordTime READ recordTime NOTIFY recordTimeChanged)
  Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
  Q_PROPERTY(bool showCountdownTip READ showCountdownTip WRITE setShowCountdownTip NOTIFY showCountdownTipChanged)

 public:
  static constexpr int kViewingLimitSeconds = 600;

  // The fixed waits; tests shorten them.
  struct Timing {
    std::chrono::milliseconds selectionWindow{1000};  // selection handler's interval
    std::chrono::milliseconds prepareDelay{1000};     // old player gone -> new player prepared
    std::chrono::milliseconds tick{1000};             // record clock and countdown
  };

  explicit CameraController(CameraPorts ports) : CameraController(std::move(ports), Timing{}) {}
  CameraController(CameraPorts ports, Timing timing);
  ~CameraController() override;

  void onInit() override;
  void onClose() override;

  // ---- state -------------------------------------------------------------------------------
  bool isLoading() const { return isLoading_; }
  bool isVideoLoading() const { return isVideoLoading_; }
  const std::vector<DeviceInfo>& devices() const { return devices_; }
  std::optional<QString> playingDeviceId() const { return playingDeviceId_; }
  QString selectedDeviceId() const { return selectedDeviceId_; }
  qint64 textureId() const { return textureId_; }
  bool isPlaying() const { return isPlaying_; }
  bool isRecording() const { return isRecording_; }
  // The toast of a recording the plug-in reports as failed (not started, or nothing recorded).
  static QString recordFailedText(const QString& error);
  bool isMuted() const { return isMuted_; }
  int streamQuality() const { return streamQuality_; }
  bool isHovering() const { return isHovering_; }
  bool isFocus() const { return isFocus_; }
  bool isDualLens() const { return isDualLens_; }
  QString zoomVerge() const { return zoomVerge_; }
  QString recordTime() const { return recordTime_; }
  int countdown() const { return countdown_; }
  bool showCountdownTip() const { return showCountdownTip_; }
  bool countdownRunning() const { return countdownTimer_.isActive(); }

  // The records and state a card shows.
  const ConDevices* bindingOf(const QString& deviceId) const;
  const DeviceInfo* infoOf(const QString& deviceId) const;
  std::optional<int> connectStateOf(const QString& deviceId) const;
  // The selected camera's qualities, newest menu order (reverse of the capability's order).
  std::vector<int> qualityMenu() const;
  bool selectedSupportsPtz() const;

  // ---- actions -----------------------------------------------------------------------------
  void initCameraList();
  void onCardClick(const QString& deviceId);
  void play();
  void mute();
  void record();
  void screenshot();
  void continuePlay();
  void stopCountdown();
  bool showStopTips() const;
  void ptzControl(int cmd);
  void changeQuality(int code);
  void changeFoces(bool focus);
  void setHovering(bool on);
  void setShowCountdownTip(bool on);
  // The toast of a control that needs a playing video.
  void tipNotPlaying() const;
  // Leaving the tab: stops the recording, the video and every player, clears the selection.
  void reset();

  // ---- listeners (the connection manager and the plug-in's event channels call these) ------
  void msgCallback(const std::optional<QString>& pSN, std::optional<int> nMsgType,
                   const std::optional<QString>& pMsg, const std::optional<QString>& nConnMode);
  void avCallback(const std::optional<QString>& pSN, std::optional<int> avType);
  void onStateChange(const QString& deviceId, int state);
  // The connection-state map was written for a camera (empty: for any camera); its card follows.
  void connectStatesChanged(const QString& deviceId = QString());

 signals:
  void isLoadingChanged(bool);
  void isVideoLoadingChanged(bool);
  void devicesChanged();
  void selectedDeviceIdChanged(const QString&);
  void textureIdChanged(qint64);
  void isPlayingChanged(bool);
  void isRecordingChanged(bool);
  void isMutedChanged(bool);
  void streamQualityChanged(int);
  void isHoveringChanged(bool);
  void isFocusChanged(bool);
  void isDualLensChanged(bool);
  void zoomVergeChanged(const QString&);
  void recordTimeChanged(const QString&);
  void countdownChanged(int);
  void showCountdownTipChanged(bool);
  void showStopTipsChanged();
  void cardStatesChanged(const QString& deviceId);

 private:
  // Setters that run the value's worker inside the change, before views hear of it.
  void setLoading(bool on);
  void setVideoLoading(bool on);
  void setSelectedDeviceId(const QString& id);
  void setTextureId(qint64 id);
  void setPlaying(bool on);
  void setRecording(bool on);
  void setMuted(bool on);
  void setStreamQuality(int q);
  void setFocus(bool on);
  void setDualLens(bool on);
  void setZoomVerge(const QString& z);
  void setRecordTime(const QString& t);
  void setCountdown(int c);
  void setPlayingDeviceId(std::optional<QString> id);

  void playWorker(bool on);
  void recordWorker(bool on);
  void muteWorker(bool on);
  void selectionWorker();
  void runSelectionHandler();
  void prepare(const QString& deviceId, quint64 generation);
  void onCountdownTick();
  void clearCountdown();
  // The playing session is one with a viewing-time limit (any mode but direct).
  bool isLimited() const;
  void onRecordTick();
  void stopRecordingNow();
  bool hasPlayingVideo() const { return playingDeviceId_ && isPlaying_; }
  void toast(const QString& text) const;
  void takeDevices(std::shared_ptr<std::vector<DeviceInfo>> infos);
  void takeSlice();
  void endLoadingWhenTaken();

  CameraPorts ports_;
  Timing timing_;
  bool attached_ = false;

  bool isLoading_ = true;
  bool isVideoLoading_ = false;
  std::vector<DeviceInfo> devices_;
  // The loaded records being copied for `devices_`, a slice per turn of the event loop: a big
  // account's copied in one go would hold the window. The list shows once all are in.
  struct Intake {
    std::shared_ptr<std::vector<DeviceInfo>> from;
    quint64 version = 0;  // of `from`'s records as the copy began: a later load replaces them in place
    std::vector<DeviceInfo> taken;
  };
  std::optional<Intake> intake_;
  bool loadEnded_ = false;  // the load has answered; loading ends once its records are taken
  std::optional<QString> playingDeviceId_;
  QString selectedDeviceId_ = QStringLiteral("");
  qint64 textureId_ = 0;
  bool isPlaying_ = false;
  bool isRecording_ = false;
  bool isMuted_ = false;
  int streamQuality_ = 1;
  bool isHovering_ = false;
  bool isFocus_ = false;
  bool isDualLens_ = false;
  QString zoomVerge_ = QStringLiteral("4");
  QString recordTime_ = QStringLiteral("00:00:00");
  int countdown_ = kViewingLimitSeconds;
  bool showCountdownTip_ = false;

  // Timers are the controller's own, so a reset or the controller's end cancels every pending step.
  QTimer selectionTimer_;  // the selection handler's 1 s window
  QTimer prepareTimer_;    // the 1 s before a new player is prepared
  QTimer recordTimer_;
  QTimer countdownTimer_;
  qint64 recordTicks_ = 0;
  int countdownTicks_ = 0;
  // Bumped by every selection-handler run and by reset; a preparation of an older generation has
  // been overtaken and must not take over the live view.
  quint64 generation_ = 0;
  QString targetDeviceId_;      // the camera the newest handler run prepares
  QString pendingPrepareId_;    // the camera whose preparation waits on prepareTimer_
  std::optional<QString> recordingDeviceId_;  // the camera whose recording is running
};
