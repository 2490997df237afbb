// Fakes of what the alert screens use: an alarm service whose answers the test releases in any
// order, a video player that reports what the test says, and alarm and camera fixtures.
#pragma once

#include <QDir>
#include <QTemporaryDir>

#include "config/config.h"
#include "config/preferences.h"
#include "generated/l10n.h"
#include "model/alarms.h"
#include "model/device_info.h"
#include "ui/alert/alert_services.h"
#include "utils/path_util.h"

namespace fakes {

// English texts, preferences in `dir` with downloads below it, and alice signed in.
inline void signedInAlice(const QTemporaryDir& dir) {
  S::load(QStringLiteral("en"));
  Preferences::open(dir.filePath(QStringLiteral("prefs.ini")));
  Preferences::setString(PathUtil::appCacheDir(), dir.filePath(QStringLiteral("dl")));
  // The name turns up as a folder below the downloads: the tests expect dl/alice/record/CAM1 and
  // dl/alice/image/CAM1.
  Config::userName = QStringLiteral("alice");
}

// Keeps the list's order, so comparing the result checks the order of the alarms as well as which
// are there.
inline QStringList ctsOf(const std::vector<Alarms>& list) {
  QStringList out;
  for (const Alarms& a : list) out << a.cts();
  return out;
}

inline Alarms alarm(const QString& cts, const QString& type, const QString& did = QStringLiteral("CAM1"),
                    bool video = true, const QString& cdate = QStringLiteral("20250303"),
                    const QStringList& cognitives = {}) {
  // Builds the record as cloud JSON and lets Alarms parse it. alarm("p", "5010", "CAM1", false)
  // has an empty avs array, a picture ending in /pic/p.jpg and the ctime 20250303101500.
  Json j;
  j["avs"] = Json::array();
  if (video) j["avs"].push_back({{"tags", "video"}, {"url", "https://127.0.0.1:9/clip/" + cts.toStdString() + ".ts"}});
  j["images"] = Json::array({Json{{"tags", "original"}, {"url", "https://127.0.0.1:9/pic/" + cts.toStdString() + ".jpg"}}});
  j["cognitives"] = Json::array();
  for (const QString& c : cognitives) j["cognitives"].push_back({{"value", ""}, {"confidence", "90"}, {"type", c.toStdString()}});
  j["ctime"] = cdate.toStdString() + "101500";
  j["type"] = type.toStdString();
  j["cts"] = cts.toStdString();
  j["cdate"] = cdate.toStdString();
  j["did"] = did.toStdString();
  return Alarms::fromJson(j);
}

// A camera's information record: its integer `deviceType`, capabilities and a cloud AI plan. Its
// base carries the same type as text unless `baseType` says otherwise (null: none at all).
inline DeviceInfo camera(const QString& id, int deviceType, Json capability = Json::object(), bool cloudAi = false,
                         const QString& alias = {}, std::optional<Json> baseType = std::nullopt) {
  // With deviceType 7 and no baseType the base says "7" as text while the outer record keeps the
  // integer 7. A JSON null is put in first and erased next, so the key is absent and not null.
  Json base{{"deviceId", id.toStdString()}, {"deviceType", baseType ? *baseType : Json(std::to_string(deviceType))}};
  if (base["deviceType"].is_null()) base.erase("deviceType");
  if (!alias.isEmpty()) base["aliasName"] = alias.toStdString();
  Json info{{"base", base}, {"capability", capability}};
  if (cloudAi) info["protectionPlan"] = {{"validTsEnd", "99999999999999"}, {"alarmRek", "true"}};
  return DeviceInfo::fromJson(Json{{"deviceId", id.toStdString()}, {"deviceType", deviceType}, {"info", info}});
}

// Records requests and leaves surveys, lists, removals and downloads open until the test answers
// them, in whatever order it likes. The calendar is the exception: it answers inside the call.
class AlarmService : public ::AlarmService {
 public:
  // One shape for three kinds of request; what a kind does not have stays empty. A list has no
  // token, and a removal has an outcome in place of the other callbacks.
  struct Call {
    QString what, deviceId, day;
    std::vector<QString> ctss;
    std::shared_ptr<CancelToken> token;
    Api::Done done;
    Api::Error onError;
    Api::AlarmsHandler onSuccess;
    Outcome outcome;
  };
  // Kept in the order of the requests. A push may move the elements, so a reference to a call must
  // not be used after another request of its kind.
  std::vector<Call> surveys, lists, removals;
  std::vector<std::pair<QString, QString>> downloads;  // url, path
  std::vector<std::function<void()>> downloadDone;
  std::vector<QString> calendarDays;

  void getAlarmSurvey(const std::shared_ptr<CancelToken>& token, Api::Done done, Api::Error onError,
                      Api::AlarmsHandler onSuccess) override {
    // The values follow the member order of Call, so a field added there has to be added in these
    // lists too.
    surveys.push_back({"survey", {}, {}, {}, token, done, onError, onSuccess, {}});
  }
  void getAlarmList(const QString& deviceId, const QString& cdate, Api::Done done, Api::Error onError,
                    Api::AlarmsHandler onSuccess) override {
    lists.push_back({"list", deviceId, cdate, {}, {}, done, onError, onSuccess, {}});
  }
  void getAlarmCalendar(const QString&, std::function<void(const std::vector<QString>&)> onSuccess) override {
    onSuccess(calendarDays);
  }
  void deleteAlarms(const QString& deviceId, const QString& cdate, const std::vector<QString>& ctss,
                    Outcome outcome) override {
    removals.push_back({"remove", deviceId, cdate, ctss, {}, {}, {}, {}, outcome});
  }
  void download(const QString& url, const QString& path, std::function<void()> onDone) override {
    downloads.emplace_back(url, path);
    // Pushed together with the entry in downloads, so the same index finds a download's paths and
    // its completion.
    downloadDone.push_back(std::move(onDone));
  }

  // Hands over the list first and signals done second. The token is not looked at and the
  // callbacks stay in the record, so a cancelled or already answered call can be answered again;
  // the race tests depend on this.
  static void answer(Call& c, const std::vector<Alarms>& list) {
    c.onSuccess(list);
    c.done();
  }
  static void fail(Call& c, const QString& message) {
    c.onError(message);
    c.done();
  }
};

// Stores what the controller sets and counts its calls, but play and pause leave `playing` as it
// is. The state changes when the test calls report.
class VideoPlayer : public ::VideoPlayer {
 public:
  explicit VideoPlayer(QString url) : url(std::move(url)) {}
  QString url;
  QString error;
  bool initialized = false, playing = false, completed = false;
  double speed = 1, volume = 1;
  int plays = 0, pauses = 0;
  std::optional<RgbaFrame> frame;

  void initialize() override { initialized = true; }
  void play() override { ++plays; }
  void pause() override { ++pauses; }
  void setPlaybackSpeed(double s) override { speed = s; }
  void setVolume(double v) override { volume = v; }
  bool isPlaying() const override { return playing; }
  bool isCompleted() const override { return completed; }
  QString errorText() const override { return error; }
  // Without a frame the size is an invalid QSize, not 0 by 0.
  QSize videoSize() const override { return frame ? QSize(frame->width, frame->height) : QSize(); }
  double position() const override { return 0; }
  double duration() const override { return 0; }
  // Answers later, as a real player does.
  void snapshot(SnapshotDone done) override {
    // The frame is read when the queued call runs, so one set after the request still counts. With
    // the player as context, the answer is dropped if the player is destroyed first.
    QMetaObject::invokeMethod(this, [this, done] { done(frame); }, Qt::QueuedConnection);
  }
  QWidget* createView(QWidget*) override { return nullptr; }
  // The player reports that it plays (or has completed).
  void report(bool isPlaying, bool isCompleted = false) {
    // Both flags are set before the signal, so a slot that reads them sees one consistent state.
    playing = isPlaying;
    completed = isCompleted;
    emit stateChanged();
  }
};

// Services around the fakes, with the toasts, conversions and players they saw.
struct Services {
  // Shared by the results of make(), so controllers built from separate calls record their
  // requests in one place.
  std::shared_ptr<AlarmService> api = std::make_shared<AlarmService>();
  QStringList toasts;
  std::vector<std::pair<QString, QString>> conversions;
  std::vector<VideoPlayer*> players;  // owned by the controller under test
  // Fixed, so file names made from the time can be predicted; the day is the default one of
  // alarm().
  QDateTime now = QDateTime(QDate(2025, 3, 3), QTime(12, 0), QTimeZone::utc());

  // The callbacks capture this object, which therefore has to stay in place and outlive whatever
  // still holds them.
  AlertServices make() {
    AlertServices s;
    s.alarms = api;
    s.ts2Mp4 = [this](const QString& in, const QString& out) { conversions.emplace_back(in, out); };
    s.makePlayer = [this](const QString& url) -> std::unique_ptr<::VideoPlayer> {
      auto p = std::make_unique<VideoPlayer>(url);
      // The plain pointer is noted before ownership passes to the caller; it dangles once the
      // controller drops the player.
      players.push_back(p.get());
      return p;
    };
    s.toast = [this](const QString& t) { toasts << t; };
    s.now = [this] { return now; };
    return s;
  }
};

}  // namespace fakes
