#include "cloud/api.h"

#include "config/config.h"
#include "config/url.h"

#include <QDebug>
#include <QTimer>

#include <map>

namespace {

void later(int ms, std::function<void()> task) {
  if (Api::schedule) return Api::schedule(ms, std::move(task));
  QTimer::singleShot(ms, &HttpManager::getInstance(), std::move(task));
}

// Starts one request per item, all at once, and hands the answers over in start order once the
// last one is in.
template <typename Item>
void startAll(const std::vector<Item>& items,
              std::function<void(const Item&, HttpManager::PostCallback)> start,
              std::function<void(const std::vector<ResponseBean>&)> joined) {
  if (items.empty()) return joined({});
  struct Join {
    std::vector<ResponseBean> answers;
    size_t pending;
  };
  auto join = std::make_shared<Join>(Join{std::vector<ResponseBean>(items.size()), items.size()});
  for (size_t i = 0; i < items.size(); ++i)
    start(items[i], [join, i, joined](const ResponseBean& bean) {
      join->answers[i] = bean;
      if (--join->pending == 0) joined(join->answers);
    });
}

// The account lists are replaced in place so that views holding them see the new contents.
template <typename T>
std::shared_ptr<std::vector<T>>& emptied(std::shared_ptr<std::vector<T>>& list) {
  if (list) list->clear();
  else list = std::make_shared<std::vector<T>>();
  return list;
}

template <typename List>
auto findById(const List& list, const QString& id) -> decltype(&list->front()) {
  if (!list) return nullptr;
  for (auto& e : *list)
    if (e.deviceId() == id) return &e;
  return nullptr;
}

DeviceInfo* findInfo(const QString& id) {
  if (!Config::deviceInfos) return nullptr;
  for (auto& d : *Config::deviceInfos)
    if (d.deviceId == id) return &d;
  return nullptr;
}

// The service region that serves a camera: the one its context names, else "us".
const MultiSdc& regionOf(const DevGenerals& g) {
  // The context is JSON as it stands: replacing its backslashes first would break valid escapes.
  const Json context = jsonread::parseObject(g.context().toUtf8());
  const Json* config = jsonread::find(context, "config");
  if (!config || !config->is_object()) throw DecodeError("a camera's context has no \"config\" object");
  const Json* sdcName = jsonread::find(*config, "sdcName");
  const QString wanted = sdcName ? jsonread::textForm(*sdcName) : QStringLiteral("us");
  if (Config::multiSdcList)
    for (const auto& r : *Config::multiSdcList)
      if (r.name == wanted) return r;
  throw DecodeError(QStringLiteral("no service region \"%1\" for camera %2").arg(wanted, g.deviceId()).toStdString());
}

void appendAnswers(const std::vector<ResponseBean>& answers, const std::function<void(const Json&)>& append) {
  for (const ResponseBean& bean : answers) {
    if (!bean.isSuccess()) throw std::runtime_error(bean.message.toStdString());
    if (!bean.result) throw DecodeError("the answer has no \"result\"");
    append(*bean.result);
  }
}

}  // namespace

void Api::requestDeviceConfig(const QString& url, const std::vector<QString>& deviceIds,
                              const std::vector<DevGenerals>& generals, HttpManager::PostCallback done) {
  Json devices = Json::array();
  for (const QString& id : deviceIds)
    for (const DevGenerals& g : generals)
      if (g.deviceId() == id) {
        Json d;
        d["deviceId"] = id.toStdString();
        d["deviceType"] = jsonread::num(g.deviceType());
        d["deviceMode"] = jsonread::str(g.deviceMode());
        devices.push_back(d);
        break;
      }
  Json data;
  data["devices"] = devices;
  HttpManager::getInstance().post(url, data, std::move(done));
}

void Api::requestDeviceInfo(const QString& url, const std::vector<ConDevices>& bindings,
                            HttpManager::PostCallback done) {
  Json devices = Json::array();
  for (const ConDevices& c : bindings) {
    Json d;
    d["did"] = jsonread::str(c.deviceId());
    d["deviceType"] = jsonread::num(c.deviceType());
    d["isShare"] = c.isShare();
    devices.push_back(d);
  }
  Json data;
  data["devices"] = devices;
  HttpManager::getInstance().post(url, data, std::move(done));
}

void Api::getDeviceList(Done done, Error onError,
                        std::function<void(const std::shared_ptr<std::vector<DeviceInfo>>&)> onSuccess) {
  // Every path ends in exactly one of error or success, then done.
  auto fail = [onError, done](const QString& text) {
    onError(text);
    done();
  };
  auto guardedStep = [fail](auto&& body) {
    try {
      body();
    } catch (const std::exception& e) {
      fail(QString::fromUtf8(e.what()));
    }
  };

  auto finish = [onSuccess, fail, done] {
    try {
      onSuccess(Config::deviceInfos);
    } catch (const std::exception& e) {
      return fail(QString::fromUtf8(e.what()));
    }
    qDebug("getDeviceList: connect");
    if (Api::connectDevices) Api::connectDevices();
    done();
  };

  auto infosStage = [guardedStep, finish] {
    qDebug("getDeviceList: fetch-infos");
    std::vector<std::pair<QString, std::vector<ConDevices>>> groups;
    for (const DeviceConfig& c : *Config::deviceConfigs) {
      if (c.deviceId().isNull()) throw DecodeError("a device configuration has no device id");
      if (c.gatewayUrl().isNull()) throw DecodeError("camera " + c.deviceId().toStdString() + " has no gateway");
      auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == c.gatewayUrl(); });
      if (it == groups.end()) it = groups.insert(groups.end(), {c.gatewayUrl(), {}});
      if (const ConDevices* binding = findById(Config::conDevices, c.deviceId())) it->second.push_back(*binding);
    }
    startAll<std::pair<QString, std::vector<ConDevices>>>(
        groups,
        [](const auto& g, HttpManager::PostCallback cb) { requestDeviceInfo(g.first + Url::fetchInfos, g.second, cb); },
        [guardedStep, finish](const std::vector<ResponseBean>& answers) {
          bool ok = false;
          guardedStep([&] {
            auto& infos = emptied(Config::deviceInfos);
            appendAnswers(answers, [&](const Json& result) {
              const auto bean = DeviceInfoBean::fromJson(result);
              if (bean.infos) infos->insert(infos->end(), bean.infos->begin(), bean.infos->end());
            });
            ok = true;
          });
          if (ok) finish();
        });
  };

  auto configStage = [guardedStep, infosStage] {
    qDebug("getDeviceList: dev-config");
    std::vector<std::pair<QString, std::vector<QString>>> groups;
    if (Config::devGenerals)
      for (const DevGenerals& g : *Config::devGenerals) {
        const QString url = regionOf(g).appUrl + Url::devConfig;
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == url; });
        if (it == groups.end()) it = groups.insert(groups.end(), {url, {}});
        it->second.push_back(g.deviceId());
      }
    const std::vector<DevGenerals> generals = Config::devGenerals ? *Config::devGenerals : std::vector<DevGenerals>{};
    startAll<std::pair<QString, std::vector<QString>>>(
        groups,
        [generals](const auto& g, HttpManager::PostCallback cb) { requestDeviceConfig(g.first, g.second, generals, cb); },
        [guardedStep, infosStage](const std::vector<ResponseBean>& answers) {
          guardedStep([&] {
            auto& configs = emptied(Config::deviceConfigs);
            appendAnswers(answers, [&](const Json& result) {
              const auto bean = DeviceConfigBean::fromJson(result);
              if (bean.devices) configs->insert(configs->end(), bean.devices->begin(), bean.devices->end());
            });
            infosStage();
          });
        });
  };

  qDebug("getDeviceList: device-list");
  HttpManager::getInstance().post(Url::uacNodeUrl + Url::deviceList, Json::object(),
                                  [fail, guardedStep, configStage](const ResponseBean& bean) {
                                    if (!bean.isSuccess()) return fail(bean.message);
                                    guardedStep([&] {
                                      if (!bean.result) throw DecodeError("the answer has no \"result\"");
                                      const auto list = DeviceListBean::fromJson(*bean.result);
                                      Config::conDevices = list.conDevices
                                          ? std::make_shared<std::vector<ConDevices>>(*list.conDevices) : nullptr;
                                      Config::devGenerals = list.devGenerals
                                          ? std::make_shared<std::vector<DevGenerals>>(*list.devGenerals) : nullptr;
                                      configStage();
                                    });
                                  });
}

void Api::requestPreview(const QString& deviceId) {
  const DeviceConfig* config = findById(Config::deviceConfigs, deviceId);
  const DeviceInfo* info = findInfo(deviceId);
  const ConDevices* binding = findById(Config::conDevices, deviceId);
  if (!config || !info || !binding || config->gatewayUrl().isNull()) return;
  const QString gateway = config->gatewayUrl();
  const auto deviceType = info->deviceType;
  const bool isShare = binding->isShare();
  if (sendEmptyCommand) sendEmptyCommand(deviceId, 518);

  // Picks up the new thumbnail URL; `then` runs when the refresh has finished, whatever it said.
  auto refresh = [gateway, deviceId, deviceType, isShare](std::function<void()> then) {
    Json device;
    device["did"] = deviceId.toStdString();
    device["deviceType"] = jsonread::num(deviceType);
    device["isShare"] = isShare;
    Json data;
    data["devices"] = Json::array({device});
    HttpManager::getInstance().post(gateway + Url::fetchInfos, data, [deviceId, then](const ResponseBean& bean) {
      if (bean.isSuccess() && bean.result) {
        try {
          const auto fresh = DeviceInfoBean::fromJson(*bean.result);
          QString url;
          if (fresh.infos)
            for (const DeviceInfo& d : *fresh.infos)
              if (d.deviceId == deviceId && d.info && d.info->base) url = d.info->base->snapshotUrl();
          DeviceInfo* stored = findInfo(deviceId);
          if (stored && stored->info && stored->info->base) stored->info->base->setSnapshotUrl(url);
        } catch (const std::exception& e) {
          qDebug() << "thumbnail refresh:" << e.what();
        }
      }
      if (then) then();
    });
  };

  Json data;
  data["agentName"] = jsonread::str(Config::agentName);
  data["agentToken"] = jsonread::str(Config::agentToken);
  data["deviceId"] = deviceId.toStdString();
  HttpManager::getInstance().post(gateway + Url::snapshot, data, [refresh](const ResponseBean&) {
    later(2000, [refresh] { refresh([refresh] { later(4000, [refresh] { refresh(nullptr); }); }); });
  });
}

void Api::wakeUp(const QString& appKeepAliveUrl, const QString& did, const QString& deviceMode,
                 const QString& vendorCode) {
  Json data;
  data["deviceId"] = jsonread::str(did);
  data["deviceMode"] = jsonread::str(deviceMode);
  data["vendorCode"] = jsonread::str(vendorCode);
  const QString url = appKeepAliveUrl + Url::wakeup;
  // Ten posts, the i-th 3·i seconds after the one before: 0, 3, 9, 18, ... 135 s.
  auto send = std::make_shared<std::function<void(int)>>();
  *send = [url, data, weak = std::weak_ptr<std::function<void(int)>>(send)](int i) {
    HttpManager::getInstance().post(url, data, [](const ResponseBean&) {});
    auto self = weak.lock();
    if (i < 9 && self) later(3000 * (i + 1), [self, i] { (*self)(i + 1); });
  };
  (*send)(0);
}
