#include "cloud/api.h"

#include "config/config.h"
#include "config/url.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <exception>
#include <map>
#include <variant>

namespace {

void later(int ms, std::function<void()> task) {
  if (Api::schedule) return Api::schedule(ms, std::move(task));
  QTimer::singleShot(ms, &HttpManager::getInstance(), std::move(task));
}

// Starts one request per item, all at once. Each answer is decoded by `decode` as it arrives (so
// the work of a big account is spread over the answers, not done in one go at the end), and the
// parts go to `joined` in start order once the last one is in. A part whose decoding failed holds
// the failure; `joined` meets it in start order.
template <typename Item, typename Part>
void startAll(const std::vector<Item>& items, std::function<void(const Item&, HttpManager::PostCallback)> start,
              std::function<Part(const ResponseBean&)> decode,
              std::function<void(std::vector<std::variant<Part, std::exception_ptr>>&)> joined) {
  using Slot = std::variant<Part, std::exception_ptr>;
  if (items.empty()) {
    std::vector<Slot> none;
    return joined(none);
  }
  struct Join {
    std::vector<Slot> parts;
    size_t pending;
  };
  auto join = std::make_shared<Join>(Join{std::vector<Slot>(items.size()), items.size()});
  for (size_t i = 0; i < items.size(); ++i)
    start(items[i], [join, i, decode, joined](const ResponseBean& bean) {
      try {
        join->parts[i] = decode(bean);
      } catch (...) {
        join->parts[i] = std::current_exception();
      }
      if (--join->pending == 0) joined(join->parts);
    });
}

// The decoded parts in start order; the first failure among them is thrown.
template <typename Part>
std::vector<Part> partsOrThrow(std::vector<std::variant<Part, std::exception_ptr>>& decoded) {
  std::vector<Part> parts;
  parts.reserve(decoded.size());
  for (auto& slot : decoded) {
    if (auto* failure = std::get_if<std::exception_ptr>(&slot)) std::rethrow_exception(*failure);
    parts.push_back(std::move(std::get<Part>(slot)));
  }
  return parts;
}

// The account lists are replaced in place so that views holding them see the new contents.
template <typename T>
std::shared_ptr<std::vector<T>>& emptied(std::shared_ptr<std::vector<T>>& list) {
  if (list) list->clear();
  else list = std::make_shared<std::vector<T>>();
  return list;
}

// Requests grouped by their URL, in the order each URL first appears; a lookup per item, not a
// search of the groups.
template <typename Item>
class Groups {
 public:
  std::vector<std::pair<QString, std::vector<Item>>> list;
  std::vector<Item>& of(const QString& url) {
    auto it = index_.find(url);
    if (it == index_.end()) {
      it = index_.insert(url, list.size());
      list.push_back({url, {}});
    }
    return list[it.value()].second;
  }

 private:
  QHash<QString, size_t> index_;
};

// The first record of each device id, for lookups by id in one pass.
template <typename T>
QHash<QString, const T*> indexById(const std::vector<T>& list) {
  QHash<QString, const T*> index;
  index.reserve(static_cast<qsizetype>(list.size()));
  for (const T& e : list) {
    const QString id = e.deviceId();
    if (!index.contains(id)) index.insert(id, &e);
  }
  return index;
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

// Opens ahead the connections that the load's stages will want, in parallel with the device-list
// request: one per request of each origin (the regions' configuration services and the gateways
// of the last load), at most the six a client keeps per origin.
void preconnectFor(const QString& uacNode) {
  std::map<QString, int> wanted;  // origin -> requests
  auto want = [&](const QString& url) {
    const QUrl u(url);
    wanted[u.scheme() + QStringLiteral("://") + u.authority()] += 1;
  };
  want(uacNode);
  if (Config::multiSdcList)
    for (const MultiSdc& r : *Config::multiSdcList) want(r.appUrl);
  if (Config::deviceConfigs) {
    QSet<QString> gateways;
    for (const DeviceConfig& c : *Config::deviceConfigs)
      if (!c.gatewayUrl().isNull()) gateways.insert(c.gatewayUrl());
    for (const QString& g : gateways) want(g);
  }
  for (const auto& [origin, requests] : wanted) HttpManager::getInstance().preconnect(origin, std::min(requests, 6));
}

// The result of a stage's answer; a failed answer is the stage's failure.
const Json& resultOf(const ResponseBean& bean) {
  if (!bean.isSuccess()) throw std::runtime_error(bean.message.toStdString());
  if (!bean.result) throw DecodeError("the answer has no \"result\"");
  return *bean.result;
}

template <typename T>
void appendAll(std::vector<T>& to, std::vector<std::optional<std::vector<T>>>&& parts) {
  size_t total = to.size();
  for (const auto& p : parts) total += p ? p->size() : 0;
  to.reserve(total);
  for (auto& p : parts)
    if (p) to.insert(to.end(), std::make_move_iterator(p->begin()), std::make_move_iterator(p->end()));
}

}  // namespace

void Api::requestDeviceConfig(const QString& url, const std::vector<QString>& deviceIds,
                              const std::vector<DevGenerals>& generals, HttpManager::PostCallback done) {
  const auto byId = indexById(generals);
  Json devices = Json::array();
  for (const QString& id : deviceIds) {
    const DevGenerals* g = byId.value(id);
    if (!g) continue;
    Json d;
    d["deviceId"] = id.toStdString();
    d["deviceType"] = jsonread::num(g->deviceType());
    d["deviceMode"] = jsonread::str(g->deviceMode());
    devices.push_back(std::move(d));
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
    Groups<ConDevices> groups;
    const auto bindings = Config::conDevices ? indexById(*Config::conDevices) : QHash<QString, const ConDevices*>();
    for (const DeviceConfig& c : *Config::deviceConfigs) {
      const QString id = c.deviceId(), gateway = c.gatewayUrl();
      if (id.isNull()) throw DecodeError("a device configuration has no device id");
      if (gateway.isNull()) throw DecodeError("camera " + id.toStdString() + " has no gateway");
      auto& group = groups.of(gateway);
      if (const ConDevices* binding = bindings.value(id)) group.push_back(*binding);
    }
    using Infos = std::optional<std::vector<DeviceInfo>>;
    startAll<std::pair<QString, std::vector<ConDevices>>, Infos>(
        groups.list,
        [](const auto& g, HttpManager::PostCallback cb) { requestDeviceInfo(g.first + Url::fetchInfos, g.second, cb); },
        [](const ResponseBean& bean) { return DeviceInfoBean::fromJson(resultOf(bean)).infos; },
        [guardedStep, finish](auto& parts) {
          bool ok = false;
          guardedStep([&] {
            auto decoded = partsOrThrow(parts);
            appendAll(*emptied(Config::deviceInfos), std::move(decoded));
            ok = true;
          });
          if (ok) finish();
        });
  };

  auto configStage = [guardedStep, infosStage] {
    qDebug("getDeviceList: dev-config");
    // Each region's request is made from that region's own records.
    Groups<DevGenerals> groups;
    if (Config::devGenerals)
      for (const DevGenerals& g : *Config::devGenerals) groups.of(regionOf(g).appUrl + Url::devConfig).push_back(g);
    using Configs = std::optional<std::vector<DeviceConfig>>;
    startAll<std::pair<QString, std::vector<DevGenerals>>, Configs>(
        groups.list,
        [](const auto& g, HttpManager::PostCallback cb) {
          std::vector<QString> ids;
          ids.reserve(g.second.size());
          for (const DevGenerals& e : g.second) ids.push_back(e.deviceId());
          requestDeviceConfig(g.first, ids, g.second, cb);
        },
        [](const ResponseBean& bean) { return DeviceConfigBean::fromJson(resultOf(bean)).devices; },
        [guardedStep, infosStage](auto& parts) {
          guardedStep([&] {
            auto decoded = partsOrThrow(parts);
            appendAll(*emptied(Config::deviceConfigs), std::move(decoded));
            infosStage();
          });
        });
  };

  qDebug("getDeviceList: device-list");
  preconnectFor(Url::uacNodeUrl);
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
