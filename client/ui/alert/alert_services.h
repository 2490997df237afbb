// What the alert screens use from outside: the alarm calls of the cloud, the plug-in's clip
// conversion, the clip player, toasts and the clock. The tab hands them down to each page and
// controller, so tests put fakes or the cloud simulator in.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "cloud/api.h"

class QWidget;

// The five alarm calls (survey, day list, calendar, removal, clip download).
class AlarmService {
 public:
  using Outcome = std::function<void(bool ok, const QString& message)>;
  virtual ~AlarmService() = default;
  virtual void getAlarmSurvey(const std::shared_ptr<CancelToken>& token, Api::Done done, Api::Error onError,
                              Api::AlarmsHandler onSuccess) = 0;
  virtual void getAlarmList(const QString& deviceId, const QString& cdate, Api::Done done, Api::Error onError,
                            Api::AlarmsHandler onSuccess) = 0;
  virtual void getAlarmCalendar(const QString& deviceId,
                                std::function<void(const std::vector<QString>&)> onSuccess) = 0;
  // `outcome` tells whether the cloud removed them, with its message when it did not.
  virtual void deleteAlarms(const QString& deviceId, const QString& cdate, const std::vector<QString>& ctss,
                            Outcome outcome) = 0;
  // `onDone` runs only when the whole file is in place; a failure leaves no file.
  virtual void download(const QString& url, const QString& path, std::function<void()> onDone) = 0;
};

// The alarm calls of the cloud client.
class CloudAlarmService : public AlarmService {
 public:
  void getAlarmSurvey(const std::shared_ptr<CancelToken>& token, Api::Done done, Api::Error onError,
                      Api::AlarmsHandler onSuccess) override;
  void getAlarmList(const QString& deviceId, const QString& cdate, Api::Done done, Api::Error onError,
                    Api::AlarmsHandler onSuccess) override;
  void getAlarmCalendar(const QString& deviceId, std::function<void(const std::vector<QString>&)> onSuccess) override;
  void deleteAlarms(const QString& deviceId, const QString& cdate, const std::vector<QString>& ctss,
                    Outcome outcome) override;
  void download(const QString& url, const QString& path, std::function<void()> onDone) override;
};

// One frame of a clip as RGBA bytes, rows of width * 4 bytes.
struct RgbaFrame {
  QByteArray bytes;
  int width = 0;
  int height = 0;
};

// A network video player for one clip. Play, speed and volume given before it is ready take
// effect once it is; every change of its state is announced by stateChanged, on the UI thread.
class VideoPlayer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual void initialize() = 0;  // starts opening; does not wait
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void setPlaybackSpeed(double speed) = 0;
  virtual void setVolume(double volume) = 0;  // 0.0 or 1.0
  virtual bool isPlaying() const = 0;
  virtual bool isCompleted() const = 0;
  virtual QString errorText() const = 0;
  virtual QSize videoSize() const = 0;
  virtual double position() const = 0;  // seconds
  virtual double duration() const = 0;
  // The current frame at the video's size, or nothing, given to `done` later on the UI thread
  // (never from within the call); not at all once the player is gone.
  using SnapshotDone = std::function<void(std::optional<RgbaFrame>)>;
  virtual void snapshot(SnapshotDone done) = 0;
  // A view that draws the current frame; owned by `parent`.
  virtual QWidget* createView(QWidget* parent) = 0;

 signals:
  void stateChanged();
};

struct AlertServices {
  std::shared_ptr<AlarmService> alarms;
  // The plug-in's TS to MP4 conversion; nobody waits for it or reads its result.
  std::function<void(const QString& inFile, const QString& outFile)> ts2Mp4;
  // Makes the player of one clip URL.
  std::function<std::unique_ptr<VideoPlayer>(const QString& url)> makePlayer;
  std::function<void(const QString& text)> toast;
  // The wall clock: the calendar's "today" and the screenshot names.
  std::function<QDateTime()> now;

  // The cloud client, the libmpv player, the application's toasts and the system clock.
  static AlertServices standard(std::function<void(const QString&, const QString&)> ts2Mp4);
};
