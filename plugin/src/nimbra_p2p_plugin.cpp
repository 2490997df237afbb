/*
 * Turns the client application's method calls into calls on the device connection library and on
 * the device list, and answers them. RegisterWithRegistrar builds the plug-in, starts logging and
 * GLFW, connects the three channels and gives the object to the registrar. From then on
 * HandleMethodCall looks the name up in kMethods, wraps the arguments in an Args and runs the
 * matching Dispatch function. Those that take arguments read them all first and ask Args::failed
 * before acting, so a key of the wrong type is answered with an error and has no side effect.
 * Commands to a camera leave through sendCommand, whose target is process-wide and can be swapped.
 */
#include "nimbra_p2p_plugin.h"

#include <GLFW/glfw3.h>

#include <atomic>
#include <cinttypes>
#include <mutex>
#include <string>
#include <vector>

#include "connect_auth.h"
#include "device_list.h"
#include "host_texture_output.h"
#include "media_log.h"
#include "nimbra_event_handler.h"
#include "plugin_log.h"
#include "record.h"

using nimbra::host::EncodableValue;
using nimbra::host::MethodCall;
using nimbra::host::MethodResult;
using nimbra::host::StreamHandlerError;

namespace {

// Event channels own their stream handler; the handlers themselves live for the whole process.
std::unique_ptr<nimbra::host::StreamHandler> forwardTo(NimbraEventHandler& handler) {
  // Both lambdas hold the handler by reference, so this may only be given a handler that outlives
  // the channel.
  return std::make_unique<nimbra::host::StreamHandlerFunctions>(
      [&handler](const EncodableValue* arguments, std::unique_ptr<nimbra::host::EventSink> events) {
        return handler.OnListen(arguments, std::move(events));
      },
      [&handler](const EncodableValue* arguments) { return handler.OnCancel(arguments); });
}

}  // namespace

void NimbraP2pPlugin::RegisterWithRegistrar(nimbra::host::PluginRegistrar* registrar) {
  auto plugin = std::make_unique<NimbraP2pPlugin>(registrar, registrar->texture_registrar());

  // Comes before glfwEvnInit, which logs how GLFW started.
  nimbra_log::init();
  // A host may exit without any clean-up call; an exit handler registered after the libraries
  // have loaded runs before their exit handlers and destructors, so this one, the only one that
  // ends the camera threads, follows the GL driver's loading (glfwEvnInit) and runs before the
  // driver and the codecs go away.
  glfwEvnInit();
  nimbra::endDevicesAtExit();

  // The unique_ptr is moved away at the end of this function, but the object stays at the same
  // address, so the call handler can keep the raw pointer.
  auto* self = plugin.get();
  plugin->methodChannel_ = std::make_unique<nimbra::host::MethodChannel>(registrar->messenger(), kMethodChannel);
  plugin->methodChannel_->SetMethodCallHandler(
      [self](const MethodCall& call, std::unique_ptr<MethodResult> result) { self->HandleMethodCall(call, std::move(result)); });

  // Attached before the stream handler is set: SendEvent drops events as long as the handler has
  // no registrar, so a listener that arrives at once would otherwise miss some.
  msgEventHandler.attach(registrar);
  plugin->msgEventChannel_ = std::make_unique<nimbra::host::EventChannel>(registrar->messenger(), kMsgEventChannel);
  plugin->msgEventChannel_->SetStreamHandler(forwardTo(msgEventHandler));

  avEventHandler.attach(registrar);
  plugin->avEventChannel_ = std::make_unique<nimbra::host::EventChannel>(registrar->messenger(), kAvEventChannel);
  plugin->avEventChannel_->SetStreamHandler(forwardTo(avEventHandler));

  // Ownership passes to the registrar here. This must stay last, since plugin is null afterwards
  // and the lines above still reach through it.
  registrar->AddPlugin(std::move(plugin));
}

// The first call does the work; callers that come at the same time wait for it, and later ones
// just read the stored outcome. A failure is stored too, so GLFW is not tried again in this
// process.
bool NimbraP2pPlugin::glfwEvnInit() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    if (glfwInit() == GLFW_TRUE) {
      ok = true;
      NLOG_I("NO_TAG", "GLFW init success!");
      nimbra::loadGlDriver();
      return;
    }
    // glfwGetError leaves the description null when it has no text to give; the log call below
    // then prints an empty string, because a null pointer must not reach %s.
    const char* description = nullptr;
    int code = glfwGetError(&description);
    // Video cannot be shown without it; connections, audio and recording still work.
    NLOG_I("NO_TAG", "1-Failed to initialize GLFW:%d, %s", code, description ? description : "");
  });
  return ok;
}

// Without a texture registrar textureOutput_ stays null, and preparePlay passes that null on to
// the device list.
NimbraP2pPlugin::NimbraP2pPlugin(nimbra::host::PluginRegistrar* registrar,
                                 nimbra::host::TextureRegistrar* textureRegistrar)
    : textureRegistrar_(textureRegistrar),
      registrar_(registrar),
      textureOutput_(textureRegistrar ? std::make_unique<nimbra::HostTextureOutput>(textureRegistrar) : nullptr) {}

// The body runs before the members are destroyed, so the sinks are released while the channels and
// the registrar pointer still exist. Each detach takes the handler's mutex and therefore waits for
// a SendEvent that is under way on another thread.
NimbraP2pPlugin::~NimbraP2pPlugin() {
  // The handlers outlive the plug-in; they must not keep sinks that point into this registrar.
  msgEventHandler.detach();
  avEventHandler.detach();
}

namespace {

using nimbra::kTagDefault;

// Device commands (all framed, send mode 127).
enum : uint32_t {
  E_MSG_VIDEO_START = 0x100,
  E_MSG_VIDEO_STOP = 0x102,
  E_MSG_AUDIO_START = 0x104,
  E_MSG_AUDIO_STOP = 0x106,
  E_MSG_QUALITY_SET = 0x10E,
  E_MSG_PTZ_CTRL = 0x110,
  E_MSG_DBL_SENSOR1_LSFOCUS_SET = 0x114,
  E_MSG_DBL_SENSOR1_LSFOCUS_GET = 0x116,
};

// LAN, P2P, relay, fast and multicast.
constexpr uint32_t kConnectFlags = 0x03000007;
// What the device connection library keeps of an id and of a camera's LAN address; longer
// texts are refused rather than cut, so two cameras can never end up under one name.
constexpr size_t kMaxDeviceIdLength = 19;
// Both limits are compared with size(), which counts bytes without the closing zero: an id of 19
// bytes passes, one of 20 is refused.
constexpr size_t kMaxLocalIpLength = 31;

// Atomic because setCommandSender may replace it while another thread is sending; sendCommand
// loads it once per command.
std::atomic<NimbraP2pPlugin::CommandSender> commandSender{&APP_send};

// Sends one command and returns the sender's result. An empty payload goes out as a null pointer
// with size 0. The payload is taken by value because the sender wants a writable pointer, and its
// bytes live only until this function returns.
int32_t sendCommand(const std::string& id, uint32_t type, std::vector<uint8_t> payload = {}) {
  return commandSender.load()(id.c_str(), nullptr, type, payload.empty() ? nullptr : payload.data(),
                              static_cast<int32_t>(payload.size()), SEND_MODE_FRAMED);
}

// One byte of value, then four zero bytes.
std::vector<uint8_t> bytePayload(int32_t value) { return {static_cast<uint8_t>(value), 0, 0, 0, 0}; }

}  // namespace

void NimbraP2pPlugin::setCommandSender(CommandSender sender) { commandSender = sender ? sender : &APP_send; }

// The call's arguments: a map with text keys. A key that is missing (or null) takes its default;
// a key of another type than the method reads is remembered and fails the call.
class NimbraP2pPlugin::Args {
 public:
  // Get yields null when the value is not a map. The map is borrowed, not copied, so an Args must
  // not outlive the call whose arguments it reads.
  explicit Args(const EncodableValue& arguments) : map_(arguments.Get<nimbra::host::EncodableMap>()) {}

  bool isMap() const { return map_ != nullptr; }

  // A wrong type also returns the fallback, so the value means nothing until failed() has been
  // asked. The other readers work the same way.
  std::string text(const char* key, const std::string& fallback = "") {
    const EncodableValue* v = find(key);
    if (!v) return fallback;
    if (const auto* s = v->Get<std::string>()) return *s;
    bad(key);
    return fallback;
  }

  // A camera id; a zero byte inside would make the library address another camera than the
  // media object of the full text.
  std::string deviceId() {
    std::string id = text("deviceId");
    if (id.find('\0') != std::string::npos) {
      bad("deviceId");
      return "";
    }
    // An empty id is not an error here; stopVideo gives it a meaning of its own and connect
    // refuses it.
    return id;
  }

  int32_t int32(const char* key, int32_t fallback) {
    const EncodableValue* v = find(key);
    if (!v) return fallback;
    // The range is checked before the cast, so 2147483648 is reported as a bad argument instead of
    // wrapping to a negative number.
    if (auto n = v->AsInteger(); n && *n >= INT32_MIN && *n <= INT32_MAX) return static_cast<int32_t>(*n);
    bad(key);
    return fallback;
  }

  bool boolean(const char* key, bool fallback) {
    const EncodableValue* v = find(key);
    if (!v) return fallback;
    if (const auto* b = v->Get<bool>()) return *b;
    bad(key);
    return fallback;
  }

  // Answers the error and returns true when a key had the wrong type.
  bool failed(MethodResult& result) const {
    // An empty badKey_ stands for "no fault". When this returns true the call has already been
    // answered, and the caller must return without answering again.
    if (badKey_.empty()) return false;
    result.Error("0", "argument has the wrong type: " + badKey_);
    return true;
  }

 private:
  // Null stands for a missing key, a key set to null and arguments that are no map at all, so the
  // readers need only one test to choose the fallback.
  const EncodableValue* find(const char* key) const {
    if (!map_) return nullptr;
    auto it = map_->find(EncodableValue(key));
    if (it == map_->end() || it->second.IsNull()) return nullptr;
    return &it->second;
  }
  void bad(const char* key) {
    // Only the first bad key is kept, so the error names the one that the method read first.
    if (badKey_.empty()) badKey_ = key;
  }

  const nimbra::host::EncodableMap* map_;
  std::string badKey_;
};

// One row of the method table, and also the home of the functions the rows point to. Being nested
// in the plug-in class, they can reach its private members such as appOptions_ and textureOutput_.
struct NimbraP2pPlugin::Dispatch {
  using Handler = void (*)(NimbraP2pPlugin&, Args&, MethodResult&);
  const char* name;
  // When true, HandleMethodCall refuses arguments that are not a map before the handler runs.
  bool readsArguments;
  Handler handler;

  static void getAPIVersion(NimbraP2pPlugin&, Args&, MethodResult& result) {
    const int32_t version = APP_getAPIVersion();
    // The log shows the version in hexadecimal, the answer in decimal: a version of 16 is logged
    // as 10 and answered as "P2P_SDK_VERSION: 16".
    NLOG_I(kTagDefault, "APP_getAPIVersion: %x", static_cast<unsigned>(version));
    result.Success(EncodableValue("P2P_SDK_VERSION: " + std::to_string(version)));
  }

  static void init(NimbraP2pPlugin& self, Args& a, MethodResult& result) {
    const bool reconnect = a.boolean("bAutoReconnect", false);
    const bool encryptMsg = a.boolean("nEncryMethodOfMsg", false);
    const bool encryptAv = a.boolean("nEncryMethodOfAV", false);
    if (a.failed(result)) return;
    NLOG_I(kTagDefault, "APP_init-----bAutoReconnect:%d   nEncryMethodOfMsg:%d    nEncryMethodOfAV:%d", reconnect,
           encryptMsg, encryptAv);
    AppOptions& o = self.appOptions_;
    // Starts from default values, so nothing set by an earlier APP_init carries over. The options
    // are a member, not a local, and so stay in place after this call returns.
    o = AppOptions{};
    o.bAutoReconnect = reconnect;
    o.nEncryMethodOfMsg = encryptMsg;
    o.nEncryMethodOfAV = encryptAv;
    o.pfnRecvMsg = &NimbraP2pPlugin::callback_P2P_PCB_RECV_MSG;
    // The plug-in itself is the user pointer that is registered along with both callbacks.
    o.pMsgUser = &self;
    o.pfnRecvAV = &NimbraP2pPlugin::callback_P2P_PCB_RECV_AV;
    o.pAVUser = &self;
    result.Success(EncodableValue(APP_init(&o)));
  }

  static void uninit(NimbraP2pPlugin&, Args&, MethodResult& result) {
    NLOG_I(kTagDefault, "APP_uninit");
    APP_uninit();
    result.Success();
  }

  static void connect(NimbraP2pPlugin&, Args& a, MethodResult& result) {
    const std::string id = a.deviceId();
    const std::string servers = a.text("stunServers");
    const std::string key = a.text("accessKey");
    const std::string localIp = a.text("localIp");
    if (a.failed(result)) return;
    if (id.empty() || id.size() > kMaxDeviceIdLength || localIp.size() > kMaxLocalIpLength) {
      NLOG_I(kTagDefault, "APP_connect refused: id of %zu characters, local address of %zu", id.size(),
             localIp.size());
      // A refusal is a successful answer carrying an error code, the same form in which
      // APP_connect's own result is returned, so the client checks one value for both.
      result.Success(EncodableValue(int32_t{APP_ERR_BAD_ARG}));
      return;
    }
    // The media object is made before the connection starts, so it is there by the time the camera
    // can send anything.
    nimbra::deviceList().getOrCreate(id);
    APP_setServInfo(id.c_str(), servers.c_str());
    const nimbra::ConnectAuthBlock auth = nimbra::makeConnectAuthBlock(key);
    // The access key stays out of the log.
    NLOG_I(kTagDefault, "APP_connect:%s, %s, %s", id.c_str(), servers.c_str(), localIp.c_str());
    // The key goes with its length, so a zero byte inside does not cut it short. An empty local
    // address is passed as null.
    const int32_t rc = APP_connect(id.c_str(), reinterpret_cast<const uint8_t*>(key.data()),
                                   static_cast<int32_t>(key.size()), auth.data(), kConnectFlags,
                                   localIp.empty() ? nullptr : localIp.c_str());
    result.Success(EncodableValue(rc));
  }

  static void disconnect(NimbraP2pPlugin&, Args& a, MethodResult& result) {
    const std::string id = a.deviceId();
    if (a.failed(result)) return;
    NLOG_I(kTagDefault, "APP_disconnect:%s", id.c_str());
    // Ends only the library's connection; the device list is not touched here.
    result.Success(EncodableValue(APP_disconnect(id.c_str())));
  }

  static void preparePlay(NimbraP2pPlugin& self, Args& a, MethodResult& result) {
    const std::string id = a.deviceId();
    if (a.failed(result)) return;
    const int64_t texture = nimbra::deviceList().preparePlay(id, self.textureOutput_.get());
    NLOG_I(kTagDefault, "APP_preparePlay:%s, %" PRId64, id.c_str(), texture);
    result.Success(EncodableValue(texture));
  }

  static void destroyPlay(NimbraP2pPlugin&, Args& a, MethodResult& result) {
    const std::string id = a.deviceId();
    if (a.failed(result)) return;
    NLOG_I(kTagDefault, "APP_destroyPlay:%s", id.c_str());
    nimbra::deviceList().destroyPlay(id);
    result.Success(EncodableValue(int32_t{1}));
  }

  static void startVideo(NimbraP2pPlugin&, Args& a, MethodResult& result) {
    const std::string id = a.deviceId();
    const int32_t quality = a.int32("quality", 1);
    const int32_t isMute = a.int32("isMute", 0);
    if (a.failed(result)) return;
    NLOG_I(kTagDefault, "APP_startVideo:%s, %d", id.c_str(), quality);
    // Playing first: audio that arrives right after the start command must find the media
    // object playing, or it would end the audio worker before the video starts.
    nimbra::deviceList().startVideo(id, isMute != 0);
    // bytePayload keeps the low eight bits only: quality 1 travels as the bytes 1, 0, 0, 0, 0, so
    // values must stay within 0 to 255 to arrive unchanged.
    sendCommand(id, E_MSG_VIDEO_START, bytePayload(quality));
    // Any number but 0 counts as muted, matching the test passed to the device list above.
    if (isMute == 0) sendCommand(id, E_MSG_AUDIO_START);
    result.Success();
  }

  static void stopVideo(NimbraP2pPlugin&, Args& a, MethodResult& result) {
    const std::string id = a.deviceId();
    if (a.failed(result)) return;
    NLOG_I(kTagDefault, "APP_stopVideo:%s", id.c_str());
    std::vector<std::string> targets;
    // An empty id means all cameras. The ids are copied into targets first, so the sending loop
    // below does not walk the device list.
    if (id.empty()) {
      for (nimbra::DevicePoint* point : nimbra::deviceList().all()) targets.push_back(point->deviceId());
    } else {
      targets.push_back(id);
    }
    for (const std::string& target : targets) {
      sendCommand(target, E_MSG_VIDEO_STOP);
      sendCommand(target, E_MSG_AUDIO_STOP);
    }
    // Gets the id as the caller gave it, empty included, and runs whatever the stop commands
    // returned. The answer is a fixed 1.
    nimbra::deviceList().stopVideo(id);
    result.Success(EncodableValue(int32_t{1}));
  }

  static void startAudio(NimbraP2pPlugin&, Args& a, MethodResult& result) {
    const std::string id = a.deviceId();
    if (a.failed(result)) return;
    NLOG_I(kTagDefault, "APP_startAudio:%s", id.c_str());
    const int32_t rc = sendCommand(id, E_MSG_AUDIO_START);
    nimbra::deviceList().startAudio(id);
    result.Success(EncodableValue(rc));
  }

  static void stopAudio(NimbraP2pPlugin&, Args& a, MethodResult& result) {
    const std::string id = a.deviceId();
    if (a.failed(result)) return;
    NLOG_I(kTagDefault, "APP_stopAudio:%s", id.c_str());
    const int32_t rc = sendCommand(id, E_MSG_AUDIO_STOP);
    // Done whatever rc is; the answer reports only how the sending went.
    nimbra::deviceList().stopAudio(id);
    result.Success(EncodableValue(rc));
  }

  static void changeQuality(NimbraP2pPlugin&, Args& a, MethodResult& result) {
    const std::string id = a.deviceId();
    const int32_t quality = a.int32("quality", 1);
    if (a.failed(result)) return;
    NLOG_I(kTagDefault, "APP_changeQuality:%s, %d", id.c_str(), quality);
    result.Success(EncodableValue(sendCommand(id, E_MSG_QUALITY_SET, bytePayload(quality))));
  }

  static void ptzControl(NimbraP2pPlugin&, Args& a, MethodResult& result) {
    const std::string id = a.deviceId();
    const int32_t cmd = a.int32("cmd", 0);
    const bool oneStep = a.boolean("bOneStep", true);
    if (a.failed(result)) return;
    NLOG_I(kTagDefault, "APP_ptzControl:%s, %d, %d", id.c_str(), cmd, oneStep);
    // Sixteen bytes, of which the first two are used: cmd 3 with bOneStep false gives 3, 1 and
    // fourteen zeros.
    std::vector<uint8_t> payload(16, 0);
    payload[0] = static_cast<uint8_t>(cmd);
    payload[1] = oneStep ? 0 : 1;  // 1: keep moving until the next command
    result.Success(EncodableValue(sendCommand(id, E_MSG_PTZ_CTRL, std::move(payload))));
  }

  static void startRecord(NimbraP2pPlugin&, Args& a, MethodResult& result) {
    const std::string id = a.deviceId();
    const std::string folder = a.text("path");
    if (a.failed(result)) return;
    NLOG_I(kTagDefault, "APP_startRecord:%s, %s", id.c_str(), folder.c_str());
    const int32_t rc = nimbra::deviceList().startRecord(id, folder);
    // A negative result becomes an error whose code is the number as text, -2 giving "-2"; zero
    // and above are answered as success without a value.
    if (rc < 0) return result.Error(std::to_string(rc), "the recording did not start");
    result.Success();
  }

  static void stopRecord(NimbraP2pPlugin&, Args& a, MethodResult& result) {
    const std::string id = a.deviceId();
    if (a.failed(result)) return;
    NLOG_I(kTagDefault, "APP_stopRecord:%s", id.c_str());
    const int32_t rc = nimbra::deviceList().stopRecord(id);
    if (rc < 0) return result.Error(std::to_string(rc), "nothing was recorded");
    result.Success();
  }

  static void snapshot(NimbraP2pPlugin&, Args& a, MethodResult& result) {
    const std::string id = a.deviceId();
    const std::string folder = a.text("path");
    if (a.failed(result)) return;
    NLOG_I(kTagDefault, "APP_snapshot:%s, %s", id.c_str(), folder.c_str());
    nimbra::deviceList().snapshot(id, folder);
    // The answer carries no outcome; it says only that the request was handed to the device list.
    result.Success();
  }

  static void ts2Mp4(NimbraP2pPlugin&, Args& a, MethodResult& result) {
    const std::string in = a.text("inFile");
    const std::string out = a.text("outFile");
    if (a.failed(result)) return;
    NLOG_I(kTagDefault, "APP_ts2Mp4:%s, %s", in.c_str(), out.c_str());
    // Runs within the call, so the platform thread is held until the function returns; its result
    // is the answer, whatever its sign.
    result.Success(EncodableValue(nimbra::ts2Mp4(in, out)));
  }

  static void sendEmptyCommand(NimbraP2pPlugin&, Args& a, MethodResult& result) {
    const std::string id = a.deviceId();
    const int32_t type = a.int32("msgType", 0);
    if (a.failed(result)) return;
    // The number goes out unchecked and without a payload. The cast keeps the bit pattern, so -1
    // is sent as 0xFFFFFFFF, and a missing msgType sends 0.
    result.Success(EncodableValue(sendCommand(id, static_cast<uint32_t>(type))));
  }

  static void changeFocus(NimbraP2pPlugin&, Args& a, MethodResult& result) {
    const std::string id = a.deviceId();
    const int32_t focus = a.int32("focus", 0);
    if (a.failed(result)) return;
    NLOG_I(kTagDefault, "changeFocus:%s, %d", id.c_str(), focus);
    result.Success(EncodableValue(sendCommand(id, E_MSG_DBL_SENSOR1_LSFOCUS_SET, bytePayload(focus))));
  }

  static void getFocus(NimbraP2pPlugin&, Args& a, MethodResult& result) {
    const std::string id = a.deviceId();
    if (a.failed(result)) return;
    NLOG_I(kTagDefault, "getFocus:%s", id.c_str());
    // The answer is what the send returned, not a focus setting.
    result.Success(EncodableValue(sendCommand(id, E_MSG_DBL_SENSOR1_LSFOCUS_GET)));
  }

  static void log(NimbraP2pPlugin&, Args& a, MethodResult& result) {
    const std::string tag = a.text("tag");
    const int32_t level = a.int32("level", nimbra_log::kInfo);
    const std::string msg = a.text("msg");
    if (a.failed(result)) return;
    // Levels outside the range from kAssert to kDebug are written as verbose instead of being
    // refused.
    const int written = level >= nimbra_log::kAssert && level <= nimbra_log::kDebug ? level : nimbra_log::kVerbose;
    // The caller's text as it stands: it is never a format.
    nimbra_log::write(written, tag.c_str(), __FILE__, __func__, __LINE__, msg);
    result.Success();
  }
};

namespace {

// Compared in this order, exactly (same length, same bytes).
constexpr NimbraP2pPlugin::Dispatch kMethods[] = {
    {"APP_getAPIVersion", false, &NimbraP2pPlugin::Dispatch::getAPIVersion},
    {"APP_init", true, &NimbraP2pPlugin::Dispatch::init},
    {"APP_uninit", false, &NimbraP2pPlugin::Dispatch::uninit},
    {"APP_connect", true, &NimbraP2pPlugin::Dispatch::connect},
    {"APP_disconnect", true, &NimbraP2pPlugin::Dispatch::disconnect},
    {"preparePlay", true, &NimbraP2pPlugin::Dispatch::preparePlay},
    {"destroyPlay", true, &NimbraP2pPlugin::Dispatch::destroyPlay},
    {"startVideo", true, &NimbraP2pPlugin::Dispatch::startVideo},
    {"stopVideo", true, &NimbraP2pPlugin::Dispatch::stopVideo},
    {"startAudio", true, &NimbraP2pPlugin::Dispatch::startAudio},
    {"stopAudio", true, &NimbraP2pPlugin::Dispatch::stopAudio},
    {"changeQuality", true, &NimbraP2pPlugin::Dispatch::changeQuality},
    {"ptzControl", true, &NimbraP2pPlugin::Dispatch::ptzControl},
    {"startRecord", true, &NimbraP2pPlugin::Dispatch::startRecord},
    {"stopRecord", true, &NimbraP2pPlugin::Dispatch::stopRecord},
    {"snapshot", true, &NimbraP2pPlugin::Dispatch::snapshot},
    {"ts2Mp4", true, &NimbraP2pPlugin::Dispatch::ts2Mp4},
    {"sendEmptyCommand", true, &NimbraP2pPlugin::Dispatch::sendEmptyCommand},
    {"changeFocus", true, &NimbraP2pPlugin::Dispatch::changeFocus},
    {"getFocus", true, &NimbraP2pPlugin::Dispatch::getFocus},
    {"nimbraLog", true, &NimbraP2pPlugin::Dispatch::log},
    // "nmbTest" and every other name: not implemented.
};

}  // namespace

// Finds the first row with the call's name and runs it. The handler gets only a reference to the
// result, which is destroyed when this method returns, so it must answer before returning and must
// not keep the reference for later work.
void NimbraP2pPlugin::HandleMethodCall(const MethodCall& call, std::unique_ptr<MethodResult> result) {
  for (const Dispatch& method : kMethods) {
    if (call.method != method.name) continue;
    Args args(call.arguments);
    // Rows that read no arguments, such as APP_uninit, skip this test and run even when the call
    // carries none.
    if (method.readsArguments && !args.isMap()) {
      // Answered, so a caller waiting for the result is never left hanging.
      result->Error("0", "arguments is null");
      return;
    }
    method.handler(*this, args, *result);
    return;
  }
  result->NotImplemented();
}
