/*
 * Forwards the alarm calls to the static functions of Api and builds the set of services the alert
 * screens run on. The forwarding keeps no state; deletion alone reshapes the reply, from a
 * ResponseBean to a success flag and a message. Of the five members that standard() fills in, only
 * the conversion comes from its caller.
 */
#include "ui/alert/alert_services.h"

#include "utils/toast_util.h"
#include "ui/alert/mpv_player.h"

void CloudAlarmService::getAlarmSurvey(const std::shared_ptr<CancelToken>& token, Api::Done done, Api::Error onError,
                                       Api::AlarmsHandler onSuccess) {
  Api::getAlarmSurvey(token, std::move(done), std::move(onError), std::move(onSuccess));
}

void CloudAlarmService::getAlarmList(const QString& deviceId, const QString& cdate, Api::Done done,
                                     Api::Error onError, Api::AlarmsHandler onSuccess) {
  Api::getAlarmList(deviceId, cdate, std::move(done), std::move(onError), std::move(onSuccess));
}

void CloudAlarmService::getAlarmCalendar(const QString& deviceId,
                                         std::function<void(const std::vector<QString>&)> onSuccess) {
  Api::getAlarmCalendar(deviceId, std::move(onSuccess));
}

void CloudAlarmService::deleteAlarms(const QString& deviceId, const QString& cdate, const std::vector<QString>& ctss,
                                     Outcome outcome) {
  // An empty `outcome` is allowed; the test comes first because calling an empty std::function
  // throws.
  Api::removeAlarms(deviceId, cdate, ctss, [outcome](const ResponseBean& b) {
    if (outcome) outcome(b.isSuccess(), b.message);
  });
}

void CloudAlarmService::download(const QString& url, const QString& path, std::function<void()> onDone) {
  Api::download(url, path, std::move(onDone));
}

AlertServices AlertServices::standard(std::function<void(const QString&, const QString&)> ts2Mp4) {
  AlertServices s;
  s.alarms = std::make_shared<CloudAlarmService>();
  s.ts2Mp4 = std::move(ts2Mp4);
  // Each call reads the environment options afresh. The player is only constructed here; its clip
  // starts to open at initialize().
  s.makePlayer = [](const QString& url) -> std::unique_ptr<VideoPlayer> {
    return std::make_unique<MpvPlayer>(url, MpvPlayer::environmentOptions());
  };
  s.toast = [](const QString& text) { NmbToast::showTip(text); };
  s.now = [] { return QDateTime::currentDateTime(); };
  return s;
}
