// The client's side of the plug-in channels: one asynchronous wrapper per plug-in method on
// "nimbra_p2p", the opening of the plug-in with both event subscriptions (p2pInit), and the fan-out
// of every event of "nimbra_msg_callback" and "nimbra_av_callback" to two process-wide listener
// lists. Everything here runs on the UI thread; answers and events always arrive later, queued
// through the host's event loop, never inside the call that asked for them.
#pragma once

#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace nimbra::host {
class BinaryMessenger;
class QtHost;
}  // namespace nimbra::host

// The failure of one plug-in call: the plug-in's error code and message, or a client-side code
// ("not_integer" for an answer of another type, "not_implemented" when no plug-in handles
// the call).
struct P2pError {
  QString code;
  QString message;
  QString text() const { return message.isEmpty() ? code : code + QStringLiteral(": ") + message; }
};

// What a caller wants to hear of one call. All parts are optional. With a context, the answer is
// dropped when the context is gone by the time it arrives (a closed controller is never called
// back). A failure with no onError is reported to the crash capture, as every failure of a call
// that nobody waits for.
struct P2pIntReply {
  QPointer<const QObject> context = {};
  std::function<void(qint64 value)> onValue = {};
  std::function<void(const P2pError& error)> onError = {};
};
struct P2pDoneReply {
  QPointer<const QObject> context = {};
  std::function<void()> onDone = {};
  std::function<void(const P2pError& error)> onError = {};
};

// A listener of "nimbra_msg_callback". Registered by identity (its address); a listener is in the
// list at most once and leaves it on its own when it is destroyed.
class P2pMsgListener {
 public:
  virtual ~P2pMsgListener();
  // pSN: device id; nMsgType: 153 connection state, 279 lens focus; pMsg: the decimal state or
  // focus value; nConnMode: the decimal connection mode (153 only). Each may be absent.
  virtual void onP2pMessage(const std::optional<QString>& pSN, std::optional<qint64> nMsgType,
                            const std::optional<QString>& pMsg, const std::optional<QString>& nConnMode) = 0;
};

// A listener of "nimbra_av_callback" (avType 0 audio frame, 1 video frame).
class P2pAvListener {
 public:
  virtual ~P2pAvListener();
  virtual void onP2pAv(const std::optional<QString>& pSN, std::optional<qint64> avType) = 0;
};

// A message listener made of a function, for callers that are not listeners themselves. The
// object is the handle: register and remove it, keep it alive while registered.
class P2pMsgFunction : public P2pMsgListener {
 public:
  using Fn = std::function<void(const std::optional<QString>&, std::optional<qint64>, const std::optional<QString>&,
                                const std::optional<QString>&)>;
  explicit P2pMsgFunction(Fn fn) : fn_(std::move(fn)) {}
  void onP2pMessage(const std::optional<QString>& pSN, std::optional<qint64> nMsgType,
                    const std::optional<QString>& pMsg, const std::optional<QString>& nConnMode) override {
    fn_(pSN, nMsgType, pMsg, nConnMode);
  }

 private:
  Fn fn_;
};

class P2pAvFunction : public P2pAvListener {
 public:
  using Fn = std::function<void(const std::optional<QString>&, std::optional<qint64>)>;
  explicit P2pAvFunction(Fn fn) : fn_(std::move(fn)) {}
  void onP2pAv(const std::optional<QString>& pSN, std::optional<qint64> avType) override { fn_(pSN, avType); }

 private:
  Fn fn_;
};

class NimbraP2p {
 public:
  static inline const QString kMethodChannel = QStringLiteral("nimbra_p2p");
  static inline const QString kMsgChannel = QStringLiteral("nimbra_msg_callback");
  static inline const QString kAvChannel = QStringLiteral("nimbra_av_callback");
  static inline const QString kLogTag = QStringLiteral("NIMBRA_LOG_TAG");

  // ---- the host ---------------------------------------------------------------------------
  // The application's plug-in host (made at first use, on the UI thread). Texture views take it.
  static nimbra::host::QtHost* host();
  // Loads the plug-in into the host: the given library, else $NIMBRA_P2P_PLUGIN, else the one next
  // to the program, else the one of this build. Empty on success, else why it failed; without a
  // plug-in every call fails with "no_plugin".
  static QString loadPlugin(const QString& libraryPath = {});
  // Loads the default plug-in once per process, unless a plug-in was loaded or a messenger was
  // set already (the home shell calls it before it opens the plug-in).
  static void ensurePlugin();
  static bool isPluginLoaded();
  // The library loadPlugin() would try without an argument.
  static QString defaultPluginPath();
  // Points the channels at another messenger (a test's, or one that watches the calls) for as long
  // as it lives, then back at host()'s. The channels over the messenger go with this object, before
  // the messenger itself: declare it after the messenger.
  class MessengerOverride {
   public:
    explicit MessengerOverride(nimbra::host::BinaryMessenger* messenger);
    ~MessengerOverride();
    MessengerOverride(const MessengerOverride&) = delete;
    MessengerOverride& operator=(const MessengerOverride&) = delete;
  };

  // ---- the wrappers (each sends one call on "nimbra_p2p") --------------------------------
  // "APP_init" with auto-reconnect on, message encryption on, media encryption off; then
  // subscribes to both event channels (a newer subscription replaces an older one).
  static void p2pInit(P2pIntReply reply = {});
  static void p2pUnInit(P2pDoneReply reply = {});  // "APP_uninit", no argument
  static void p2pConnect(const QString& deviceId, const QString& stunServers, const QString& accessKey,
                         P2pIntReply reply = {});
  static void p2pDisConnect(const QString& deviceId, P2pIntReply reply = {});
  static void preparePlay(const QString& deviceId, P2pIntReply reply = {});  // texture id, 0 = none
  // A null deviceId sends "" (every player / every device).
  static void destroyPlay(const QString& deviceId = {}, P2pIntReply reply = {});
  static void startVideo(const QString& deviceId, int quality, bool isMute, P2pDoneReply reply = {});
  static void stopVideo(const QString& deviceId = {}, P2pIntReply reply = {});
  static void startAudio(const QString& deviceId, P2pIntReply reply = {});
  static void stopAudio(const QString& deviceId, P2pIntReply reply = {});
  static void changeQuality(const QString& deviceId, int quality, P2pIntReply reply = {});
  // cmd: 0 stop, 1 up, 2 down, 3 left, 4 right.
  static void ptzControl(const QString& deviceId, int cmd, P2pIntReply reply = {});
  static void startRecord(const QString& deviceId, const QString& path, P2pDoneReply reply = {});
  static void stopRecord(const QString& deviceId, P2pDoneReply reply = {});
  static void snapshot(const QString& deviceId, const QString& path, P2pDoneReply reply = {});
  static void changeFocus(const QString& deviceId, int focus, P2pIntReply reply = {});  // 1 tele, 0 wide
  static void getFocus(const QString& deviceId, P2pIntReply reply = {});
  static void sendEmptyCommand(const QString& deviceId, P2pIntReply reply = {});  // msgType 518
  static void ts2Mp4(const QString& inFile, const QString& outFile, P2pIntReply reply = {});
  // A log line in the plug-in's log (level 3, tag "NIMBRA_LOG_TAG"); nothing waits for it.
  static void nimbraLog(const QString& msg);

  // ---- the listener lists (process-wide, registration order, never cleared) ----------------
  // False when the listener is already registered (the list is unchanged).
  static bool registerMsgCallback(P2pMsgListener* listener);
  static bool registerAvCallback(P2pAvListener* listener);
  // False when the listener was not registered.
  static bool unRegisterMsgCallback(P2pMsgListener* listener);
  static bool unRegisterAvCallback(P2pAvListener* listener);
  static bool hasMsgCallback(const P2pMsgListener* listener);
  static bool hasAvCallback(const P2pAvListener* listener);
  static int msgCallbackCount();
  static int avCallbackCount();

  // ---- seams for tests ----------------------------------------------------------------------
  // Every debug and log text of the event handlers ("msgEventChannel: ...") goes here too.
  static inline std::function<void(const QString& line)> debugSink;
  // How long the end of the program waits for the open plug-in to close.
  static inline std::chrono::milliseconds exitWait{5000};
};
