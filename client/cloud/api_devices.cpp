#include "cloud/api.h"

#include "config/config.h"
#include "config/url.h"
#include "model/account_index.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <exception>
#include <map>
#include <variant>

namespace {

void later(int ms, std::function<void()> task) {
  if (Api::schedule) return Api::schedule(ms, std::move(task));
  QTimer::singleShot(ms, &HttpManager::getInstance(), std::move(task));
}

// What a worker made, or why it failed.
template <typename Part>
using Made = std::variant<Part, std::exception_ptr>;

// Runs `work` on a pool thread and hands what it made (or its failure) to `then` back on the
// HTTP client's thread, the UI thread. Turning a big account's answers into records takes time in
// proportion to the account: on the UI thread it would hold the window for as long.
template <typename Part>
void offThread(std::function<Part()> work, std::function<void(Made<Part>&)> then) {
  QThreadPool::globalInstance()->start([work = std::move(work), then = std::move(then)] {
    auto made = std::make_shared<Made<Part>>();
    try {
      *made = work();
    } catch (...) {
      *made = std::current_exception();
    }
    QMetaObject::invokeMethod(&HttpManager::getInstance(), [then, made] { then(*made); }, Qt::QueuedConnection);
  });
}

// What `made` holds, or its failure thrown.
template <typename Part>
Part& madeOrThrow(Made<Part>& made) {
  if (auto* failure = std::get_if<std::exception_ptr>(&made)) std::rethrow_exception(*failure);
  return std::get<Part>(made);
}

// The contents of an account list replaced in place (views holding the list see the new ones);
// the old contents are freed on a pool thread, as a big account's take a while.
template <typename T>
void replaceContents(std::shared_ptr<std::vector<T>>& list, std::vector<T>&& fresh) {
  if (!list) {
    list = std::make_shared<std::vector<T>>(std::move(fresh));
    return;
  }
  auto old = std::make_shared<std::vector<T>>(std::move(fresh));
  list->swap(*old);
  if (!old->empty()) QThreadPool::globalInstance()->start([old]() mutable { old.reset(); });
}

// Starts one request per item, one per turn of the event loop: making a request is work in
// proportion to its share of the account, and all of them in one go would hold the window for the
// sum. Each answer is decoded by `decode` on a pool thread as it arrives (so the work of a big
// account is spread over the answers and kept off the UI thread), and the parts go to `joined` in
// start order once the last one is in. A part whose decoding failed holds the failure; `joined`
// meets it in start order.
template <typename Item, typename Part>
void startAll(std::vector<Item> items, std::function<void(const Item&, HttpManager::PostCallback)> start,
              std::function<Part(const ResponseBean&)> decode,
              std::function<void(std::vector<Made<Part>>&)> joined) {
  using Slot = Made<Part>;
  if (items.empty()) {
    std::vector<Slot> none;
    return joined(none);
  }
  struct Join {
    std::vector<Slot> parts;
    size_t pending;
  };
  auto join = std::make_shared<Join>(Join{std::vector<Slot>(items.size()), items.size()});
  auto all = std::make_shared<const std::vector<Item>>(std::move(items));
  auto startOne = std::make_shared<std::function<void(size_t)>>();
  *startOne = [all, start, decode, joined, join, self = std::weak_ptr<std::function<void(size_t)>>(startOne)](size_t i) {
    start((*all)[i], [join, i, decode, joined](const ResponseBean& bean) {
      // The bean shares its answer: the worker reads it without a copy.
      offThread<Part>([decode, bean] { return decode(bean); },
                      [join, i, joined](Slot& part) {
                        join->parts[i] = std::move(part);
                        if (--join->pending == 0) joined(join->parts);
                      });
    });
    if (i + 1 == all->size()) return;
    if (auto next = self.lock()) QTimer::singleShot(0, &HttpManager::getInstance(), [next, i] { (*next)(i + 1); });
  };
  (*startOne)(0);
}

// The decoded parts in start order; the first failure among them is thrown.
template <typename Part>
std::vector<Part> partsOrThrow(std::vector<Made<Part>>& decoded) {
  std::vector<Part> parts;
  parts.reserve(decoded.size());
  for (auto& slot : decoded) parts.push_back(std::move(madeOrThrow(slot)));
  return parts;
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

// The service region that serves a camera: the one its context names, else "us".
const MultiSdc& regionOf(const DevGenerals& g, const std::shared_ptr<std::vector<MultiSdc>>& regions) {
  // The context is JSON as it stands: replacing its backslashes first would break valid escapes.
  const Json context = jsonread::parseObject(g.context().toUtf8());
  const Json* config = jsonread::find(context, "config");
  if (!config || !config->is_object()) throw DecodeError("a camera's context has no \"config\" object");
  const Json* sdcName = jsonread::find(*config, "sdcName");
  const QString wanted = sdcName ? jsonread::textForm(*sdcName) : QStringLiteral("us");
  if (regions)
    for (const auto& r : *regions)
      if (r.name == wanted) return r;
  throw DecodeError(QStringLiteral("no service region \"%1\" for camera %2").arg(wanted, g.deviceId()).toStdString());
}

// One connection per request of each origin that the load's stages will call (the account's node,
// the regions' configuration services, the gateways of the last load), at most the six a client
// keeps per origin. The HTTP stack opens them only toward an origin with no idle connection (an
// idle one takes every preconnect in turn and nothing new opens), so sign-in asks as soon as the
// node is known, before anything reached it, and each load asks again for origins it has not met.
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
std::vector<T> joinAll(std::vector<std::optional<std::vector<T>>>&& parts) {
  std::vector<T> to;
  size_t total = 0;
  for (const auto& p : parts) total += p ? p->size() : 0;
  to.reserve(total);
  for (auto& p : parts)
    if (p) to.insert(to.end(), std::make_move_iterator(p->begin()), std::make_move_iterator(p->end()));
  return to;
}

// The device-list answer as records, and the cameras grouped by the region that serves them
// (keyed by the region's app URL, in the order each region first appears).
struct ListedDevices {
  std::shared_ptr<std::vector<ConDevices>> conDevices;
  std::shared_ptr<std::vector<DevGenerals>> devGenerals;
  Made<Groups<DevGenerals>> byRegion;  // a camera of no known region fails the load
};

ListedDevices listDevices(const Json& result, const std::shared_ptr<std::vector<MultiSdc>>& regions) {
  auto list = DeviceListBean::fromJson(result);
  ListedDevices out;
  if (list.conDevices) out.conDevices = std::make_shared<std::vector<ConDevices>>(std::move(*list.conDevices));
  if (list.devGenerals) out.devGenerals = std::make_shared<std::vector<DevGenerals>>(std::move(*list.devGenerals));
  try {
    Groups<DevGenerals> groups;
    if (out.devGenerals)
      for (const DevGenerals& g : *out.devGenerals) groups.of(regionOf(g, regions).appUrl).push_back(g);
    out.byRegion = std::move(groups);
  } catch (...) {
    out.byRegion = std::current_exception();
  }
  return out;
}

// The configurations joined in start order, and the cameras' bindings grouped by the gateway that
// serves them (in the order each gateway first appears).
struct GatewayPlan {
  std::vector<DeviceConfig> configs;
  Made<Groups<ConDevices>> byGateway;  // a configuration without id or gateway fails the load
};

GatewayPlan planGateways(std::vector<std::optional<std::vector<DeviceConfig>>>&& parts,
                         const std::shared_ptr<std::vector<ConDevices>>& conDevices) {
  GatewayPlan plan{joinAll(std::move(parts)), {}};
  try {
    Groups<ConDevices> groups;
    const auto bindings = conDevices ? indexById(*conDevices) : QHash<QString, const ConDevices*>();
    for (const DeviceConfig& c : plan.configs) {
      const QString id = c.deviceId(), gateway = c.gatewayUrl();
      if (id.isNull()) throw DecodeError("a device configuration has no device id");
      if (gateway.isNull()) throw DecodeError("camera " + id.toStdString() + " has no gateway");
      auto& group = groups.of(gateway);
      if (const ConDevices* binding = bindings.value(id)) group.push_back(*binding);
    }
    plan.byGateway = std::move(groups);
  } catch (...) {
    plan.byGateway = std::current_exception();
  }
  return plan;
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

  // Each stage's records are made on a pool thread from what the stage before left; the UI thread
  // only stores them and sends the next requests.
  auto infosStage = [guardedStep, finish](Groups<ConDevices>& byGateway) {
    qDebug("getDeviceList: fetch-infos");
    using Infos = std::optional<std::vector<DeviceInfo>>;
    startAll<std::pair<QString, std::vector<ConDevices>>, Infos>(
        std::move(byGateway.list),
        [](const auto& g, HttpManager::PostCallback cb) { requestDeviceInfo(g.first + Url::fetchInfos, g.second, cb); },
        [](const ResponseBean& bean) { return DeviceInfoBean::fromJson(resultOf(bean)).infos; },
        [guardedStep, finish](auto& parts) {
          auto decoded = std::make_shared<std::vector<Made<Infos>>>(std::move(parts));
          offThread<std::vector<DeviceInfo>>([decoded] { return joinAll(partsOrThrow(*decoded)); },
                                             [guardedStep, finish](Made<std::vector<DeviceInfo>>& infos) {
                                               bool ok = false;
                                               guardedStep([&] {
                                                 replaceContents(Config::deviceInfos, std::move(madeOrThrow(infos)));
                                                 ++Config::deviceInfosVersion;
                                                 ok = true;
                                               });
                                               if (ok) finish();
                                             });
        });
  };

  auto configStage = [guardedStep, infosStage](Groups<DevGenerals>& byRegion) {
    qDebug("getDeviceList: dev-config");
    // Each region's request is made from that region's own records.
    using Configs = std::optional<std::vector<DeviceConfig>>;
    startAll<std::pair<QString, std::vector<DevGenerals>>, Configs>(
        std::move(byRegion.list),
        [](const auto& g, HttpManager::PostCallback cb) {
          std::vector<QString> ids;
          ids.reserve(g.second.size());
          for (const DevGenerals& e : g.second) ids.push_back(e.deviceId());
          requestDeviceConfig(g.first + Url::devConfig, ids, g.second, cb);
        },
        [](const ResponseBean& bean) { return DeviceConfigBean::fromJson(resultOf(bean)).devices; },
        [guardedStep, infosStage](auto& parts) {
          auto decoded = std::make_shared<std::vector<Made<Configs>>>(std::move(parts));
          offThread<GatewayPlan>([decoded, conDevices = Config::conDevices] {
                                   return planGateways(partsOrThrow(*decoded), conDevices);
                                 },
                                 [guardedStep, infosStage](Made<GatewayPlan>& made) {
                                   guardedStep([&] {
                                     GatewayPlan& plan = madeOrThrow(made);
                                     replaceContents(Config::deviceConfigs, std::move(plan.configs));
                                     infosStage(madeOrThrow(plan.byGateway));
                                   });
                                 });
        });
  };

  qDebug("getDeviceList: device-list");
  preconnectFor(Url::uacNodeUrl);
  HttpManager::getInstance().post(
      Url::uacNodeUrl + Url::deviceList, Json::object(), [fail, guardedStep, configStage](const ResponseBean& bean) {
        if (!bean.isSuccess()) return fail(bean.message);
        if (!bean.result) return guardedStep([] { throw DecodeError("the answer has no \"result\""); });
        offThread<ListedDevices>([result = bean.result, regions = Config::multiSdcList] {
                                   return listDevices(*result, regions);
                                 },
                                 [guardedStep, configStage](Made<ListedDevices>& made) {
                                   guardedStep([&] {
                                     ListedDevices& listed = madeOrThrow(made);
                                     Config::conDevices = std::move(listed.conDevices);
                                     Config::devGenerals = std::move(listed.devGenerals);
                                     configStage(madeOrThrow(listed.byRegion));
                                   });
                                 });
      });
}

void Api::preconnectDeviceServices() { preconnectFor(Url::uacNodeUrl); }

void Api::requestPreview(const QString& deviceId) {
  const DeviceConfig* config = AccountIndex::config(deviceId);
  const DeviceInfo* info = AccountIndex::info(deviceId);
  const ConDevices* binding = AccountIndex::binding(deviceId);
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
          DeviceInfo* stored = AccountIndex::info(deviceId);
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
