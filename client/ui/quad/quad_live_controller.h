// One live slot of the quad screen: plays its camera on its own as soon as the slot is shown,
// keeps the viewing-time limit, and has play, sound and quality. Only one slot of a group has
// sound: switching it on here mutes the group's other slots.
#pragma once

#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>
#include <vector>

#include "kit/controller.h"
#include "model/quad_model.h"
#include "ui/quad/quad_ports.h"
#include "ui/quad/quad_slot_key.h"

class DeviceInfo;

class QuadLiveController : public Controller {
  Q_OBJECT

 public:
  static constexpr int kViewingLimitSeconds = 600;

  // The fixed waits; tests shorten them.
  struct Timing {
    std::chrono::milliseconds prepareDelay{1000};  // slot shown / state 10 -> player prepared
    std::chrono::milliseconds tick{1000};          // countdown
  };

  QuadLiveController(QuadPorts ports, QuadSlotKey key, std::vector<Quad> devices, Timing timing);
  ~QuadLiveController() override;

  void onInit() override;
  void onClose() override;

  // ---- state -------------------------------------------------------------------------------
  const QuadSlotKey& key() const { return key_; }
  QString deviceId() const { return key_.deviceId; }
  // The camera's name as the group dialog shows it.
  QString cameraName() const;
  bool canPlay() const { return canPlay_; }
  bool isPlaying() const { return isPlaying_; }
  bool isMuted() const { return isMuted_; }
  int streamQuality() const { return streamQuality_; }
  qint64 textureId() const { return textureId_; }
  bool isVideoLoading() const { return isVideoLoading_; }
  int countdown() const { return countdown_; }
  bool countdownRunning() const { return countdownTimer_.isActive(); }
  bool preparePending() const { return prepareTimer_.isActive(); }
  bool showCountdownTip() const { return showCountdownTip_; }
  bool showStopTips() const;
  // The camera's quality codes in menu order (reverse of its capability's order).
  std::vector<int> qualityMenu() const;

  // ---- actions -----------------------------------------------------------------------------
  void play();
  void mute();
  void changeQuality(int code);
  void continuePlay();
  void stopCountdown();
  void setShowCountdownTip(bool on);
  // Mutes this slot (another slot of the group took the sound).
  void setMuted(bool on);
  // The group's slots as they stand now (a slot kept across a group edit gets the edited list).
  void setDevices(std::vector<Quad> devices);

  // ---- listeners ---------------------------------------------------------------------------
  void onStateChange(const QString& deviceId, int state);
  void avCallback(const std::optional<QString>& pSN, std::optional<int> avType);

 signals:
  void isPlayingChanged(bool);
  void isMutedChanged(bool);
  void streamQualityChanged(int);
  void textureIdChanged(qint64);
  void isVideoLoadingChanged(bool);
  void countdownChanged(int);
  void showCountdownTipChanged(bool);

 private:
  const DeviceInfo* info() const;
  bool decideCanPlay() const;
  bool isBattery() const;
  bool isDirect() const;
  void setPlaying(bool on);
  void setVideoLoading(bool on);
  void setTextureId(qint64 id);
  void setCountdown(int c);
  void playWorker(bool on);
  void muteWorker(bool on);
  void schedulePrepare();
  void prepare();
  void onCountdownTick();
  void clearCountdown();
  void toast(const QString& text) const;

  QuadPorts ports_;
  QuadSlotKey key_;
  std::vector<Quad> devices_;
  Timing timing_;
  bool attached_ = false;
  bool closed_ = false;

  bool canPlay_ = false;
  bool isPlaying_ = false;
  bool isMuted_ = true;
  int streamQuality_ = 1;
  qint64 textureId_ = 0;
  bool isVideoLoading_ = false;
  int countdown_ = kViewingLimitSeconds;
  bool showCountdownTip_ = false;
  // A "preparePlay" went out: the plug-in may hold a player for this slot until "destroyPlay".
  bool playerRequested_ = false;
  // The user stopped the video, or the viewing-time limit ended it: nothing but the user starts
  // it again.
  bool stopped_ = false;

  QTimer prepareTimer_;
  QTimer countdownTimer_;
  int countdownTicks_ = 0;
};
