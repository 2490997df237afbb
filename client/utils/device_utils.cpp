#include "utils/device_utils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <stdexcept>

#include "app/crash_capture.h"
#include "cloud/api.h"
#include "config/config.h"
#include "config/env.h"
#include "model/account_index.h"
#include "model/device_info.h"
#include "model/device_list_beans.h"
#include "nimbra_p2p/nimbra_p2p.h"

namespace {

std::vector<DeviceStateListener*> gStateListeners;
quint64 gStateGeneration = 0;

// Connect attempts of each camera since it was last connected: each attempt reports state 1, a
// connection state 10.
QHash<QString, int> gAttempts;

// The pause between a failed camera's disconnect and its next connect: the first after 100 ms,
// then twice as long after each further failed attempt, up to the cap. A camera that cannot be
// reached would otherwise be tried ten times a second for as long as the account is open, and a
// big account's unreachable cameras all at once: the plug-in and the window would do nothing else.
// Past the first, a pause is drawn from its upper half, so that cameras that failed together do
// not all come back together.
int reconnectPauseMs(const QString& deviceId) {
  const int failed = gAttempts.value(deviceId);
  if (failed <= 1) return DeviceUtils::kReconnectPauseMs;
  const qint64 full = std::min<qint64>(qint64{DeviceUtils::kReconnectPauseMs} << std::min(failed - 1, 20),
                                       DeviceUtils::kReconnectPauseMaxMs);
  return static_cast<int>(full / 2 + QRandomGenerator::global()->bounded(full / 2 + 1));
}

bool isBatteryType(std::optional<qint64> type) { return type && (*type == 4 || *type == 5); }

// The record of a camera in one account list: nothing when the list is not loaded; a loaded list
// without the camera is a failure.
template <class T>
const T* required(const std::shared_ptr<std::vector<T>>& list, const T* record, const QString& deviceId,
                  const char* what) {
  if (!list) return nullptr;
  if (record) return record;
  throw std::runtime_error(QStringLiteral("no %1 record for camera %2").arg(QLatin1String(what), deviceId).toStdString());
}

struct Records {
  const DevGenerals* general = nullptr;
  const DeviceConfig* config = nullptr;
  const DeviceInfo* info = nullptr;
};

Records lookUpAll(const QString& deviceId) {
  Records r;
  r.general = required(Config::devGenerals, AccountIndex::general(deviceId), deviceId, "general");
  r.config = required(Config::deviceConfigs, AccountIndex::config(deviceId), deviceId, "configuration");
  r.info = required(Config::deviceInfos, AccountIndex::info(deviceId), deviceId, "information");
  return r;
}

const Base* baseOf(const DeviceInfo& info) { return info.info && info.info->base ? &*info.info->base : nullptr; }

// The manager's listener of the plug-in's message channel.
class ManagerListener : public P2pMsgListener {
 public:
  // Runs on its own: its failures never end the dispatch to the other listeners; they go to the
  // crash capture like every failure that nobody waits for.
  void onP2pMessage(const std::optional<QString>& pSN, std::optional<qint64> nMsgType,
                    const std::optional<QString>& pMsg, const std::optional<QString>& nConnMode) override {
    try {
      handle(pSN, nMsgType, pMsg, nConnMode);
    } catch (...) {
      CrashCapture::catchCurrentException();
    }
  }

 private:
  void handle(const std::optional<QString>& pSN, std::optional<qint64> nMsgType, const std::optional<QString>& pMsg,
              const std::optional<QString>& nConnMode) {
    const auto show = [](const std::optional<QString>& s) { return s ? *s : QStringLiteral("null"); };
    qDebug().noquote() << "received:" << show(pSN) << (nMsgType ? QString::number(*nMsgType) : QStringLiteral("null"))
                       << show(pMsg);
    if (nMsgType != 153) return;
    qDebug().noquote() << "p2p-connect-callback: " << show(pSN) << *nMsgType << show(pMsg) << show(nConnMode);
    if (!pSN) return;
    const QString deviceId = *pSN;
    const int state = parseDecimal(pMsg);
    const int mode = parseDecimal(nConnMode);
    DeviceUtils::updateConnectState(deviceId, state, mode);
    if (state == ConnState::connecting) ++gAttempts[deviceId];
    else if (state == ConnState::connected) gAttempts.remove(deviceId);

    const quint64 start = gStateGeneration;
    for (size_t i = 0; i < gStateListeners.size(); ++i) {
      gStateListeners[i]->onStateChange(deviceId, state);
      if (gStateGeneration != start)
        throw std::runtime_error("the device state listeners changed while they were being told");
    }

    switch (state) {
      case 0: case 2: case 3: case 4: case 5: case 6:
        // Disconnect, wait for its answer and the pause, then connect again; a camera that keeps
        // failing is retried after every failure until sign-out.
        DeviceUtils::_disConnect(deviceId, [deviceId] {
          QTimer::singleShot(reconnectPauseMs(deviceId), Qt::PreciseTimer, QCoreApplication::instance(),
                             [deviceId] { DeviceUtils::_connect(deviceId); });
        });
        break;
      default:
        break;
    }
  }

  // Absent is 0; a text that is not a decimal integer is a failure of this event.
  static int parseDecimal(const std::optional<QString>& text) {
    if (!text) return 0;
    bool ok = false;
    const int value = text->toInt(&ok, 10);
    if (!ok) throw std::runtime_error(QStringLiteral("not a decimal integer: \"%1\"").arg(*text).toStdString());
    return value;
  }
};

// The plug-in takes its calls one at a time, on one thread. An account's connects sent all at once
// would put every later call, those of the camera the user opens among them, behind thousands of
// connects; so at most kConnectsInFlight are sent and unanswered at a time, and the others wait
// here, in order, each camera once.
constexpr int kConnectsInFlight = 16;
int gConnectsInFlight = 0;
std::deque<QString> gConnectQueue;
QSet<QString> gConnectQueued;

void sendQueuedConnects();

void connectAnswered() {
  --gConnectsInFlight;
  sendQueuedConnects();
}

// One attempt of _connect, with the records as they stand when its turn comes.
void startConnect(const QString& deviceId) {
  bool sent = false;
  try {
    const Records r = lookUpAll(deviceId);
    if (!r.config || !r.info) return;
    const Base* base = baseOf(*r.info);
    if (base && base->onlineStatus() == QStringLiteral("1")) return;
    if (isBatteryType(r.info->deviceType)) return;
    const QString stunServers = r.config->stunServers();
    if (stunServers.isNull()) throw std::runtime_error("the camera has no stunServers");
    if (!base || base->accessKey().isNull()) throw std::runtime_error("the camera has no accessKey");
    qDebug().noquote() << "p2p-connect: " << deviceId << stunServers;
    ++gConnectsInFlight;
    sent = true;
    NimbraP2p::p2pConnect(deviceId, stunServers, base->accessKey(),
                          P2pIntReply{{},
                                      [deviceId](qint64 ret) {
                                        qDebug().noquote() << "p2p-connect-ret: " << deviceId << ret;
                                        connectAnswered();
                                      },
                                      [deviceId](const P2pError& e) {
                                        qDebug().noquote() << "p2p-connect: " << deviceId << e.text();
                                        connectAnswered();
                                      }});
  } catch (const std::exception& e) {
    if (sent) --gConnectsInFlight;  // the call never went out: no answer comes
    qDebug().noquote() << "p2p-connect: " << e.what();
  }
}

void queueConnect(const QString& deviceId) {
  if (gConnectQueued.contains(deviceId)) return;
  gConnectQueued.insert(deviceId);
  gConnectQueue.push_back(deviceId);
}

void sendQueuedConnects() {
  while (gConnectsInFlight < kConnectsInFlight && !gConnectQueue.empty()) {
    const QString deviceId = gConnectQueue.front();
    gConnectQueue.pop_front();
    gConnectQueued.remove(deviceId);
    startConnect(deviceId);
  }
}

ManagerListener& managerListener() {
  static ManagerListener listener;
  return listener;
}

}  // namespace

// ---- the state map -----------------------------------------------------------------------------

std::optional<int> ConnectStateMap::value(const QString& deviceId) const {
  auto it = states_.constFind(deviceId);
  if (it == states_.constEnd()) return std::nullopt;
  return *it;
}

void ConnectStateMap::set(const QString& deviceId, int state) {
  states_.insert(deviceId, state);
  emit changed(deviceId, state);
}

DeviceStateListener::~DeviceStateListener() { DeviceUtils::removeDeviceStateListener(this); }

namespace DeviceUtils {

ConnectStateMap& cameraConnectStateMap() {
  static ConnectStateMap* map = new ConnectStateMap;  // lives as long as the process
  return *map;
}

QHash<QString, int>& cameraConnectModeMap() {
  static QHash<QString, int> map;
  return map;
}

bool isDirect(const QString& deviceId) { return cameraConnectModeMap().value(deviceId, ConnMode::none) == ConnMode::direct; }

const std::vector<DeviceStateListener*>& deviceStateListeners() { return gStateListeners; }

bool addDeviceStateListener(DeviceStateListener* listener) {
  if (!listener || std::find(gStateListeners.begin(), gStateListeners.end(), listener) != gStateListeners.end())
    return false;
  gStateListeners.push_back(listener);
  ++gStateGeneration;
  return true;
}

bool removeDeviceStateListener(DeviceStateListener* listener) {
  auto it = std::find(gStateListeners.begin(), gStateListeners.end(), listener);
  if (it == gStateListeners.end()) return false;
  gStateListeners.erase(it);
  ++gStateGeneration;
  return true;
}

P2pMsgListener* msgCallback() { return &managerListener(); }

void updateConnectState(const QString& deviceId, int state, int mode) {
  cameraConnectStateMap().set(deviceId, state);
  if (state == ConnState::connected) {
    cameraConnectModeMap().insert(deviceId, mode);
    Api::requestPreview(deviceId);
  }
}

void connectDevices() {
  if (!Config::conDevices) return;
  gAttempts.clear();  // a new load starts every camera's pauses afresh
  gConnectQueue.clear();  // and connects its own cameras, those still waiting among them
  gConnectQueued.clear();
  // Only the ids are taken: a big account's records are many to copy, and each camera's are
  // looked up when its turn comes, as they stand then.
  for (const ConDevices& binding : *Config::conDevices) queueConnect(binding.deviceId());
  // The first turns come now, for cameras of the whole account: the lists are indexed once.
  const AccountIndex::Pass pass;
  sendQueuedConnects();
}

void _connect(const QString& deviceId) {
  queueConnect(deviceId);
  sendQueuedConnects();
}

void _disConnect(const QString& deviceId, std::function<void()> done) {
  qDebug().noquote() << "p2p-disconnect: " << deviceId;
  // The answer's value is not used. A failed disconnect does not complete: it goes to the crash
  // capture and nothing waiting for it (a reconnect) runs.
  NimbraP2p::p2pDisConnect(deviceId, P2pIntReply{{}, [done](qint64) {
                                                   if (done) done();
                                                 },
                                                 {}});
}

void connect(const QString& deviceId) {
  const Records r = lookUpAll(deviceId);
  if (!r.config || !r.info || !isBatteryType(r.info->deviceType)) return;
  const Base* base = baseOf(*r.info);
  const QString keepAlive = r.config->appKeepAliveUrl();
  if (keepAlive.isNull()) throw std::runtime_error("the camera has no appKeepAliveUrl");
  if (r.info->did.isNull()) throw std::runtime_error("the camera has no did");
  if (!base) throw std::runtime_error("the camera has no base record");
  const QString deviceMode = base->deviceMode().isNull() ? QString(QLatin1String("")) : base->deviceMode();
  QString vendorCode = r.general ? r.general->vendorCode() : QString();
  if (vendorCode.isNull()) vendorCode = Env::config().appVendorCode;
  Api::wakeUp(keepAlive, r.info->did, deviceMode, vendorCode);
  const QString stunServers = r.config->stunServers();
  if (stunServers.isNull()) throw std::runtime_error("the camera has no stunServers");
  if (base->accessKey().isNull()) throw std::runtime_error("the camera has no accessKey");
  qDebug().noquote() << "p2p-connect: " << deviceId << stunServers;
  NimbraP2p::p2pConnect(deviceId, stunServers, base->accessKey());
}

void disconnect(const QString& deviceId) {
  if (deviceId.isEmpty()) return;
  const DeviceInfo* info = required(Config::deviceInfos, AccountIndex::info(deviceId), deviceId, "information");
  if (!info || !isBatteryType(info->deviceType)) return;
  qDebug().noquote() << "p2p-disconnect: " << deviceId;
  NimbraP2p::p2pDisConnect(deviceId);
}

void install() {
  Api::connectDevices = [] { connectDevices(); };
  Api::sendEmptyCommand = [](const QString& deviceId, int) { NimbraP2p::sendEmptyCommand(deviceId); };
}

}  // namespace DeviceUtils
