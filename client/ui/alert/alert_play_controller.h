#pragma once

#include <QString>
#include <memory>

#include "kit/controller.h"
#include "ui/alert/alert_services.h"

class Alarms;
class AlertLiveController;

// The clip player of an alert page: what is open (a clip, a picture or nothing), playing,
// sound and speed, which carry over from clip to clip, and the screenshot.
class AlertPlayController : public Controller {
  Q_OBJECT
  Q_PROPERTY(QString mediaUrl READ mediaUrl NOTIFY mediaChanged)
  Q_PROPERTY(bool isVideo READ isVideo NOTIFY mediaChanged)
  Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
  Q_PROPERTY(bool isMuted READ isMuted NOTIFY isMutedChanged)
  Q_PROPERTY(int speed READ speed NOTIFY speedChanged)

 public:
  explicit AlertPlayController(AlertServices services);
  ~AlertPlayController() override;

  void onClose() override;

  QString mediaUrl() const { return mediaUrl_; }
  bool isVideo() const { return isVideo_; }
  bool isPlaying() const { return isPlaying_; }
  bool isMuted() const { return isMuted_; }
  int speed() const { return speed_; }
  VideoPlayer* videoController() const { return player_.get(); }

  // A click on a strip item: marks it as playing and opens its clip, else its picture.
  void open(AlertLiveController& page, int index);
  void initPlayer(const QString& url, bool isVideo);
  void playOrPause();
  void mute();
  void changeSpeed(int speed);
  void screenshot(const QString& deviceId);

 signals:
  void mediaChanged();
  void isPlayingChanged(bool);
  void isMutedChanged(bool);
  void speedChanged(int);
  // A new player was made (its view must replace the old one); null when released.
  void playerChanged(VideoPlayer* player);
  void screenshotSaved(const QString& path);

 private:
  void release();
  void saveScreenshot(const QString& deviceId, const std::optional<RgbaFrame>& frame);
  void setPlaying(bool on);
  void onPlayerState();
  bool needsPlaying();

  AlertServices services_;
  QString mediaUrl_ = QStringLiteral("");
  bool isVideo_ = false;
  bool isPlaying_ = false;
  bool isMuted_ = false;
  int speed_ = 1;
  std::unique_ptr<VideoPlayer> player_;
  bool wasPlaying_ = false;
  bool wasCompleted_ = false;
};
