// The connection manager: one peer-to-peer connection per camera of the signed-in account through
// the plug-in. It connects every online camera that needs no wake-up once the device lists are
// loaded, keeps each camera's last connection state and mode, tells the state listeners, and
// reconnects a camera whose connection failed or ended (disconnect, wait for its answer, 100 ms,
// connect again; longer pauses while it keeps failing). Battery cameras (types 4 and 5) are
// connected only through connect() and never reconnected. UI thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class P2pMsgListener;

// Connection states (nStatus of the plug-in's message 153).
namespace ConnState {
inline constexpr int connecting = 1;
inline constexpr int tokenRejected = 2;
inline constexpr int offline = 4;
inline constexpr int failed = 5;
inline constexpr int disconnected = 6;
inline constexpr int connected = 10;
}  // namespace ConnState

// Connection modes reported with state 10; only direct has no viewing-time limit.
namespace ConnMode {
inline constexpr int none = 0;
inline constexpr int direct = 1;  // E_CONN_MODE_P2P
inline constexpr int relay = 2;   // E_CONN_MODE_RELAY
}  // namespace ConnMode

// The observable map of last connection states by device id. Every write notifies, also when the
// value is unchanged; entries are never removed (they survive sign-out).
class ConnectStateMap : public QObject {
  Q_OBJECT
 public:
  // Nothing when the camera has reported no state since the process started (shown as connecting).
  std::optional<int> value(const QString& deviceId) const;
  bool contains(const QString& deviceId) const { return states_.contains(deviceId); }
  const QHash<QString, int>& all() const { return states_; }
  int size() const { return static_cast<int>(states_.size()); }
  void set(const QString& deviceId, int state);

 signals:
  void changed(const QString& deviceId, int state);

 private:
  QHash<QString, int> states_;
};

// Told of every connection state (message 153) of every camera, after the maps are written.
// The camera tab and each quad slot add themselves when they start and remove themselves when
// they close, never from inside onStateChange.
class DeviceStateListener {
 public:
  virtual ~DeviceStateListener();
  virtual void onStateChange(const QString& deviceId, int state) = 0;
};

namespace DeviceUtils {

ConnectStateMap& cameraConnectStateMap();
// The mode of each camera's last state 10; plain, never cleared.
QHash<QString, int>& cameraConnectModeMap();
// Whether the camera's last connection is direct (the only one without a viewing-time limit).
bool isDirect(const QString& deviceId);

// The state listeners, in registration order; a listener is in the list at most once.
const std::vector<DeviceStateListener*>& deviceStateListeners();
bool addDeviceStateListener(DeviceStateListener* listener);
bool removeDeviceStateListener(DeviceStateListener* listener);

// The manager's message listener: the home shell registers it with NimbraP2p when it opens and
// removes it at sign-out.
P2pMsgListener* msgCallback();

// Stores a state, and for state 10 the mode, and then starts the preview request.
void updateConnectState(const QString& deviceId, int state, int mode);

// Starts _connect for every camera binding of the account (after the device-list load).
void connectDevices();
// Connects one camera that the manager connects itself (online, not type 4 or 5). Failures are
// caught and printed. Sent at once while few connects await the plug-in's answer, else in turn
// (a camera waiting for its turn waits once).
void _connect(const QString& deviceId);
// Disconnects one camera of any type; done runs when the plug-in has answered (also on failure).
void _disConnect(const QString& deviceId, std::function<void()> done = {});
// Battery cameras (types 4 and 5) only: cloud wake-up, then connect; nothing for other types.
// Throws std::runtime_error when the camera's records lack what the calls need.
void connect(const QString& deviceId);
// Battery cameras only: disconnect; nothing for other types or an empty id.
void disconnect(const QString& deviceId);

// Installs the manager as the device-list load's connectDevices and the preview request's
// command sender (idempotent; the home shell calls it when it opens).
void install();

// The pause between a disconnect's answer and the reconnect after a camera's first failed attempt;
// it doubles with each further failed attempt up to the longest, and starts again when the camera
// connects or the device lists are loaded again.
inline constexpr int kReconnectPauseMs = 100;
inline constexpr int kReconnectPauseMaxMs = 30'000;

}  // namespace DeviceUtils
