/*
 * Builds the alarm requests from the camera records that the device-list load leaves in Config,
 * posts them and decodes the answers. The survey goes to the portal for all cameras at once, while
 * the list, calendar and removal calls go to the one camera's own service through alarmUrl. Those
 * records must therefore be loaded first; if they are incomplete, no request is sent. How a
 * failure is told differs: survey and list call error and then done, removal passes an error bean,
 * and the calendar stays silent.
 */
#include "cloud/api.h"

#include "config/config.h"
#include "config/url.h"
#include "utils/date_util.h"

#include <QDebug>

namespace {

// A null list counts as no match. The pointer leads into the shared vector, whose contents a
// device-list load replaces, so use it at once and do not keep it.
template <typename T>
const T* byId(const std::shared_ptr<std::vector<T>>& list, const QString& id) {
  if (!list) return nullptr;
  for (const auto& e : *list)
    if (e.deviceId() == id) return &e;
  return nullptr;
}

// Separate from byId because DeviceInfo holds its id as a field, not behind a method. The same
// limit on keeping the pointer applies.
const DeviceInfo* infoOf(const QString& id) {
  if (!Config::deviceInfos) return nullptr;
  for (const auto& d : *Config::deviceInfos)
    if (d.deviceId == id) return &d;
  return nullptr;
}

// The camera's access key and time zone, as the alarm services expect them.
Json accessKeyOf(const DeviceInfo& d) {
  return d.info && d.info->base ? jsonread::str(d.info->base->accessKey()) : Json();
}
// With name set it gives the zone's name, which removal sends; otherwise its value, which list and
// calendar send. Without a time configuration the field becomes JSON null.
Json tzOf(const DeviceInfo& d, bool name) {
  if (!d.info || !d.info->timeConfig) return nullptr;
  return jsonread::str(name ? d.info->timeConfig->tzName() : d.info->timeConfig->tzValue());
}

// Runs success, then done; a failure raised by success goes to error before done.
void deliverAlarms(const ResponseBean& bean, const Api::Done& done, const Api::Error& onError,
                   const Api::AlarmsHandler& onSuccess) {
  if (!bean.isSuccess()) {
    onError(bean.message);
    return done();
  }
  // The guard spans both the decoding and onSuccess, so done still runs once if either throws a
  // standard exception. An error may thus follow a handler that had already done part of its work.
  try {
    if (!bean.result) throw DecodeError("the answer has no \"result\"");
    onSuccess(AlarmsSurveyBean::fromJson(*bean.result).alarms);
  } catch (const std::exception& e) {
    onError(QString::fromUtf8(e.what()));
  }
  done();
}

}  // namespace

QString Api::alarmUrl(const QString& deviceId, const QString& path) {
  const DeviceConfig* config = byId(Config::deviceConfigs, deviceId);
  const ConDevices* binding = byId(Config::conDevices, deviceId);
  // Callers dereference infoOf right after this call, relying on this check to have thrown when
  // the record is absent.
  if (!config || !binding || !infoOf(deviceId) || config->emcUrl().isNull() || !binding->deviceType())
    throw std::runtime_error("param info error");
  const qint64 type = *binding->deviceType();
  // mid(3) drops the leading "/v1" so the type can go in after it: for type 5, "/v1/alarms-list"
  // becomes "/v1/5/alarms-list". The path must therefore begin with "/v1".
  if (type == 5 || type == 6)  // these types carry the type as a path segment
    return config->emcUrl() + QStringLiteral("/v1/") + QString::number(type) + path.mid(3);
  return config->emcUrl() + path;
}

void Api::getAlarmSurvey(const std::shared_ptr<CancelToken>& cancelToken, Done done, Error onError,
                         AlarmsHandler onSuccess) {
  // Starts as an array so that an account without cameras sends [] and not null.
  Json urls = Json::array();
  try {
    if (!Config::deviceConfigs) throw std::runtime_error("no device configurations loaded");
    for (const DeviceConfig& c : *Config::deviceConfigs) {
      // One camera without a service address fails the whole survey before anything is posted.
      if (c.devEmcUrl().isNull()) throw std::runtime_error("a camera has no alarm service");
      const std::string u = c.devEmcUrl().toStdString();
      // Cameras can share a service, and each address is sent once: three cameras on services A, B
      // and A give [A, B].
      if (std::find(urls.begin(), urls.end(), Json(u)) == urls.end()) urls.push_back(u);
    }
  } catch (const std::exception& e) {
    onError(QString::fromUtf8(e.what()));
    return done();
  }
  Json data;
  data["devEmcUrls"] = urls;
  const QString base = Url::emcPortalUrl.isNull() ? QStringLiteral("null") : Url::emcPortalUrl;
  HttpManager::getInstance().post(base + Url::alarmsSurvey, data, [done, onError, onSuccess](const ResponseBean& b) {
    deliverAlarms(b, done, onError, onSuccess);
  }, cancelToken);
}

void Api::getAlarmList(const QString& deviceId, const QString& cdate, Done done, Error onError,
                       AlarmsHandler onSuccess) {
  QString url;
  Json data;
  try {
    url = alarmUrl(deviceId, Url::alarmsList);
    qDebug("getAlarmList");
    const DeviceInfo& d = *infoOf(deviceId);
    // May be empty, in which case ctime is sent as null.
    const auto tomorrow = getTomorrowMillisecond(cdate);
    data["deviceId"] = deviceId.toStdString();
    data["accessKey"] = accessKeyOf(d);
    data["tzValue"] = tzOf(d, false);
    data["cdate"] = cdate.toStdString();
    data["ctime"] = tomorrow ? Json(tomorrow->toStdString()) : Json();
    data["today"] = isToday(cdate) ? 1 : 0;
    data["todayFirst"] = 1;
    data["limit"] = -1;
  } catch (const std::exception& e) {
    // Here both handlers run before getAlarmList returns, so the caller must be ready for them at
    // the time of the call.
    onError(QString::fromUtf8(e.what()));
    return done();
  }
  HttpManager::getInstance().post(url, data, [done, onError, onSuccess](const ResponseBean& b) {
    deliverAlarms(b, done, onError, onSuccess);
  });
}

void Api::getAlarmCalendar(const QString& deviceId, std::function<void(const std::vector<QString>&)> onSuccess) {
  QString url;
  Json data;
  try {
    url = alarmUrl(deviceId, Url::alarmsCalendar);
    qDebug("getAlarmCalendar");
    const DeviceInfo& d = *infoOf(deviceId);
    data["deviceId"] = deviceId.toStdString();
    data["accessKey"] = accessKeyOf(d);
    data["tzValue"] = tzOf(d, false);
  } catch (const std::exception&) {
    return;  // the calendar reports no failure
  }
  HttpManager::getInstance().post(url, data, [onSuccess](const ResponseBean& b) {
    // A failed answer is dropped without a call to onSuccess, so a caller cannot wait on it to
    // learn that the request has ended.
    if (!b.isSuccess() || !b.result) return;
    try {
      const auto days = AlarmsCalendarBean::fromJson(*b.result).cdates;
      onSuccess(days);
    } catch (const std::exception& e) {
      qDebug() << "getAlarmCalendar:" << e.what();
    }
  });
}

void Api::deleteAlarms(const QString& deviceId, const QString& cdate, const std::vector<QString>& ctss,
                       Done completed) {
  // The outcome is discarded: completed runs after a refusal too, and means only that the attempt
  // is over. Use removeAlarms where the difference matters.
  removeAlarms(deviceId, cdate, ctss, [completed](const ResponseBean&) {
    if (completed) completed();
  });
}

void Api::removeAlarms(const QString& deviceId, const QString& cdate, const std::vector<QString>& ctss,
                       std::function<void(const ResponseBean&)> outcome) {
  QString url;
  Json data;
  try {
    url = alarmUrl(deviceId, Url::alarmsRemove);
    qDebug("deleteAlarms");
    const DeviceInfo& d = *infoOf(deviceId);
    Json list = Json::array();
    for (const QString& c : ctss) list.push_back(c.toStdString());
    data["deviceId"] = deviceId.toStdString();
    data["accessKey"] = accessKeyOf(d);
    // Removal identifies the time zone by name, unlike the list and calendar requests.
    data["devTzName"] = tzOf(d, true);
    data["cdate"] = cdate.toStdString();
    data["ctss"] = list;
  } catch (const std::exception& e) {
    // Incomplete records reach the caller as an error bean, in the same form as a cloud refusal,
    // but before removeAlarms returns.
    if (outcome) outcome(ResponseBean::error(QString::fromUtf8(e.what())));
    return;
  }
  HttpManager::getInstance().post(url, data, [outcome](const ResponseBean& b) {
    if (outcome) outcome(b);
  });
}

void Api::download(const QString& url, const QString& path, Done onDone) {
  HttpManager::getInstance().download(
      url, path, [](const QString& failure) { qDebug() << "download failed:" << failure; },
      [onDone] {
        // The handler may be empty. The text of a failure goes to the debug log and is not passed
        // to the caller.
        if (onDone) onDone();
      });
}
