// The method dispatch and the device connection library's callbacks, in process, through the host.
// The library is linked for real but never initialised here (no network): its calls answer -201.
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "connect_auth.h"
#include "device_list.h"
#include "nimbra_event_handler.h"
#include "nimbra_p2p_plugin.h"
#include "plugin_log.h"
#include "plugin_test_env.h"

using namespace nimbra::host;
using namespace std::chrono_literals;
using nimbra::DevicePoint;
using nimbra::deviceList;

// Drives the plug-in from both of its ends and checks what comes out at the other. Method calls go
// in through a host's channel and are checked by their answer, by the state of the camera's media
// object and by the commands passed to a replaceable sender. Media frames and messages go in by
// calling the library callbacks directly, and are checked by the events on two channels and by the
// frames queued. The media objects live in a device list that outlasts each test's host, so the
// tests use camera ids of their own and stop what they started. The log is read back as a file.
static auto* const kFreshDir = ::testing::AddGlobalTestEnvironment(new FreshWorkingDirectory);

namespace {

// A file that cannot be opened reads as an empty string, so a search for text that must be absent
// only means something next to one for text that must be present.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// kNone means that no reply has come yet, which is what Call waits on. A success without a value
// is kSuccess with an empty value, so the two cannot be mixed up.
struct Answer {
  enum Kind { kNone, kSuccess, kError, kNotImplemented } kind = kNone;
  EncodableValue value;
  std::string code, message;
};

using Bytes = std::vector<uint8_t>;

// A received media frame: 48-byte head ("HH02" or "HH03"), then the payload.
Bytes MediaFrame(uint16_t codec, size_t payload, uint16_t seq = 1, const char* magic = "HH02") {
  // Zero-filled, so the upper bytes of the wider fields below need no writing: a timestamp of 42
  // is the single byte at offset 16.
  Bytes f(48 + payload, 0);
  std::memcpy(f.data(), magic, 4);
  f[4] = 127;
  // Two-byte fields stand low byte first: width 640 is 0x0280, written as 0x80 and 0x02, and
  // height 360 is 0x0168.
  f[6] = codec & 0xFF;
  f[7] = codec >> 8;
  f[8] = 0x80;  // width 640
  f[9] = 0x02;
  f[10] = 0x68;  // height 360
  f[11] = 0x01;
  const uint32_t size = static_cast<uint32_t>(payload);
  std::memcpy(f.data() + 12, &size, 4);
  f[16] = 0x2A;  // timestamp 42
  f[24] = 1;     // not a key frame
  f[25] = 25;    // frames per second
  f[44] = seq & 0xFF;
  f[45] = seq >> 8;
  // Each payload byte holds its own index (modulo 256), so a test can tell where a queued frame
  // starts: data()[36] is 36 only if the 48 bytes of head were taken off.
  for (size_t i = 0; i < payload; ++i) f[48 + i] = static_cast<uint8_t>(i);
  return f;
}

// Runs the callback on the calling thread, so what it queues can be checked as soon as this
// returns. The events it sends take longer and need SettleAv.
void Media(const std::string& id, const Bytes& frame) {
  NimbraP2pPlugin::callback_P2P_PCB_RECV_AV(id.c_str(), frame.data(), static_cast<uint32_t>(frame.size()), nullptr,
                                            127);
}

// An empty payload goes in as a null pointer with size 0, so the callback has to look at the size
// before it reads.
void Message(const std::string& id, uint32_t type, const Bytes& payload) {
  NimbraP2pPlugin::callback_P2P_PCB_RECV_MSG(id.c_str(), type, payload.empty() ? nullptr : payload.data(),
                                             static_cast<uint32_t>(payload.size()), nullptr, 127, nullptr);
}

// A connection report: the status as a signed 32-bit number in bytes 0 to 3, the mode in byte 4. A
// report of 4 bytes therefore has a status but no mode.
Bytes Status(int32_t status, uint8_t mode) {
  Bytes b(56, 0);
  std::memcpy(b.data(), &status, 4);
  b[4] = mode;
  return b;
}

// The type travels as a number, while status and mode travel as decimal text: a status of -3
// arrives as "-3".
EncodableValue StatusEvent(const std::string& id, const std::string& status, const std::string& mode) {
  return EncodableMap{{"pSN", id}, {"nMsgType", int32_t{153}}, {"pMsg", status}, {"nConnMode", mode}};
}

// The type is 1 for a video frame and 0 for an audio frame.
EncodableValue AvEvent(const std::string& id, int32_t type) { return EncodableMap{{"pSN", id}, {"avType", type}}; }

}  // namespace

// Each test gets a host and channels of its own. Call makes one method call and waits for its
// answer. Tests of events call Listen first, then feed the callbacks, then call a Settle method
// before they compare msgEvents or avEvents, since events arrive only while the host's UI side
// runs. Listen and the Settle methods return void because the ASSERT macros they use return from
// the function they stand in.
class DispatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Done once for the suite, before the first host is built.
    unsetenv("DISPLAY");  // no GL here
    unsetenv("WAYLAND_DISPLAY");
  }

  Answer Call(const std::string& method, const EncodableValue& args = EncodableValue()) {
    // Shared with the three handlers, so an answer that comes after the wait has given up still
    // finds an object to write to.
    auto answer = std::make_shared<Answer>();
    channel.InvokeMethod(method, args,
                         std::make_unique<MethodResultFunctions>(
                             [answer](const EncodableValue& v) {
                               answer->kind = Answer::kSuccess;
                               answer->value = v;
                             },
                             [answer](const std::string& code, const std::string& message, const EncodableValue&) {
                               answer->kind = Answer::kError;
                               answer->code = code;
                               answer->message = message;
                             },
                             [answer] { answer->kind = Answer::kNotImplemented; }));
    // When the 5 seconds run out, the kind is still kNone, which matches none of the kinds the
    // tests expect.
    EXPECT_TRUE(host.ui.RunUntil([&] { return answer->kind != Answer::kNone; }, 5s)) << method << " unanswered";
    return *answer;
  }

  // Listens on both event channels.
  void Listen() {
    msg.Listen([this](const EncodableValue& e) { msgEvents.push_back(e); });
    av.Listen([this](const EncodableValue& e) { avEvents.push_back(e); });
    host.engine->FlushPlatformThread();
    // Listening takes effect on another thread. Without this wait a test could feed the callbacks
    // before the handlers have anyone to send to.
    ASSERT_TRUE(host.ui.RunUntil([] { return msgEventHandler.hasListener() && avEventHandler.hasListener(); }, 5s));
  }

  // Events of one channel arrive in order: once a marker sent last is in, everything before it is.
  void SettleAv() {
    // The marker takes the same way as the real events, so its arrival also shows that an expected
    // absence is real and not just an event still under way.
    sendAvEvent("marker", AV_TYPE_AUDIO);
    ASSERT_TRUE(host.ui.RunUntil([&] { return !avEvents.empty() && avEvents.back() == AvEvent("marker", 0); }, 5s));
    // Taken out again so that the tests compare against their own events only.
    avEvents.pop_back();
  }
  void SettleMsg() {
    // The map has no "nMsgType", so it cannot equal an event made from a real message.
    msgEventHandler.SendEvent(EncodableMap{{"pSN", "marker"}});
    ASSERT_TRUE(host.ui.RunUntil(
        [&] { return !msgEvents.empty() && msgEvents.back() == EncodableValue(EncodableMap{{"pSN", "marker"}}); },
        5s));
    msgEvents.pop_back();
  }

  // Must stay above the channels: members are built in the order they are declared, and each
  // channel takes its messenger from the host.
  PluginHost host;
  MethodChannel channel{host.messenger(), NimbraP2pPlugin::kMethodChannel};
  EventChannel msg{host.messenger(), NimbraP2pPlugin::kMsgEventChannel};
  EventChannel av{host.messenger(), NimbraP2pPlugin::kAvEventChannel};
  std::vector<EncodableValue> msgEvents, avEvents;
};

TEST_F(DispatchTest, NamesMatchExactlyAndOthersAreNotImplemented) {
  Answer version = Call("APP_getAPIVersion");
  ASSERT_EQ(version.kind, Answer::kSuccess);
  EXPECT_EQ(version.value, EncodableValue("P2P_SDK_VERSION: 16781312"));
  // Near misses of a real name: other case, a trailing space, a character too many, one too few.
  // They come with a map, so a refusal is due to the name and not to the arguments.
  for (const char* name : {"nmbTest", "app_getAPIVersion", "APP_getAPIVersion ", "startVideo2", "",
                           "APP_getAPIVersio"}) {
    EXPECT_EQ(Call(name, EncodableMap{}).kind, Answer::kNotImplemented) << name;
  }
  // Ten characters with a zero byte after "APP_init". A comparison that stopped at the zero would
  // take it for the real method.
  EXPECT_EQ(Call(std::string("APP_init\0x", 10), EncodableMap{}).kind, Answer::kNotImplemented);
}

TEST_F(DispatchTest, ArgumentsThatAreNotAMapAnswerAnErrorAndDoNothing) {
  DevicePoint* dp = deviceList().getOrCreate("NOMAP-1");
  // Playing from the start, so that a call that acts in spite of its bad arguments leaves a trace.
  dp->video_start_play(true);
  const char* readers[] = {"APP_init",   "APP_connect",  "APP_disconnect",   "preparePlay", "destroyPlay",
                           "startVideo", "stopVideo",    "startAudio",       "stopAudio",   "changeQuality",
                           "ptzControl", "startRecord",  "stopRecord",       "snapshot",    "ts2Mp4",
                           "sendEmptyCommand", "changeFocus", "getFocus",   "nimbraLog"};
  // Nothing at all, a number, a bare id, and a list holding a key and its value in turn. Each
  // looks a little like usable arguments, and none is a map.
  const EncodableValue notMaps[] = {EncodableValue(), EncodableValue(int32_t{7}), EncodableValue("NOMAP-1"),
                                    EncodableValue(EncodableList{EncodableValue("deviceId"), EncodableValue("x")})};
  for (const char* method : readers) {
    for (const auto& args : notMaps) {
      Answer a = Call(method, args);
      EXPECT_EQ(a.kind, Answer::kError) << method;
      EXPECT_EQ(a.code, "0") << method;
      EXPECT_EQ(a.message, "arguments is null") << method;
    }
  }
  // A stopVideo that went on without a map would have no id, and an empty id stops every camera,
  // this one included.
  EXPECT_TRUE(dp->videoPlaying) << "a stopVideo without a map stopped playback";
  // The two that read nothing answer as usual.
  EXPECT_EQ(Call("APP_getAPIVersion", EncodableValue(int32_t{1})).kind, Answer::kSuccess);
  EXPECT_EQ(Call("APP_uninit", EncodableValue("x")).kind, Answer::kSuccess);
  // The media object stays in the list after this test, so it is not left playing.
  dp->video_stop_play();
}

TEST_F(DispatchTest, ValuesOfAnotherTypeFailTheCallWithoutActing) {
  DevicePoint* dp = deviceList().getOrCreate("TYPES-1");
  dp->video_start_play(true);
  struct Case {
    const char* method;
    EncodableMap args;
    const char* key;
  };
  // Each case has one value of the wrong type or range under the named key. The id of 9 characters
  // is "TYPES-1", a zero byte and "x": cut at the zero it would name the playing camera and stop
  // it. The cmd of 1 << 40 does not fit 32 bits. Numbers and booleans do not stand in for each
  // other: isMute takes a number, bOneStep and bAutoReconnect a boolean.
  const Case cases[] = {
      // A number for the id must not read as "" (which would stop every camera).
      {"stopVideo", {{"deviceId", int32_t{5}}}, "deviceId"},
      {"destroyPlay", {{"deviceId", true}}, "deviceId"},
      {"stopVideo", {{"deviceId", std::string("TYPES-1\0x", 9)}}, "deviceId"},
      {"startVideo", {{"deviceId", "TYPES-1"}, {"quality", "5"}}, "quality"},
      {"startVideo", {{"deviceId", "TYPES-1"}, {"isMute", true}}, "isMute"},
      {"ptzControl", {{"deviceId", "TYPES-1"}, {"bOneStep", int32_t{0}}}, "bOneStep"},
      {"ptzControl", {{"deviceId", "TYPES-1"}, {"cmd", int64_t{1} << 40}}, "cmd"},
      {"APP_init", {{"bAutoReconnect", int32_t{1}}}, "bAutoReconnect"},
      {"APP_connect", {{"deviceId", "TYPES-1"}, {"accessKey", Bytes{1, 2}}}, "accessKey"},
      {"nimbraLog", {{"msg", 3.5}}, "msg"},
      {"ts2Mp4", {{"inFile", EncodableList{}}}, "inFile"},
  };
  for (const auto& c : cases) {
    Answer a = Call(c.method, c.args);
    EXPECT_EQ(a.kind, Answer::kError) << c.method << " " << c.key;
    EXPECT_EQ(a.code, "0");
    // The message has to name the offending key, which also shows that the call failed for the
    // intended reason.
    EXPECT_NE(a.message.find(c.key), std::string::npos) << a.message;
  }
  // Both flags must stand as video_start_play(true) set them, although stopVideo and destroyPlay
  // are among the refused calls.
  EXPECT_TRUE(dp->videoPlaying);
  EXPECT_TRUE(dp->audioMuted);
  // Null counts as missing; 64-bit integers that fit are taken.
  EXPECT_EQ(Call("changeQuality", EncodableMap{{"deviceId", EncodableValue()}, {"quality", int64_t{5}}}).value,
            EncodableValue(int32_t{APP_ERR_NOT_INIT}));
  dp->video_stop_play();
}

TEST_F(DispatchTest, ResultTypesAndTheMediaObjectsTheMethodsDrive) {
  // Commands before "APP_init": the library's -201, passed on as it stands.
  for (const char* method : {"startAudio", "stopAudio", "changeQuality", "ptzControl", "sendEmptyCommand",
                             "changeFocus", "getFocus", "APP_disconnect"}) {
    EXPECT_EQ(Call(method, EncodableMap{{"deviceId", "RES-1"}}).value, EncodableValue(int32_t{APP_ERR_NOT_INIT}))
        << method;
  }
  // find does not add an id to the list, so the object must come from the calls above.
  DevicePoint* dp = deviceList().find("RES-1");
  ASSERT_NE(dp, nullptr) << "a method naming an id makes its media object";
  // The loop calls startAudio before stopAudio, so the flag seen here is the one stopAudio left.
  EXPECT_TRUE(dp->audioMuted) << "stopAudio mutes even when the command fails";

  EXPECT_EQ(Call("preparePlay", EncodableMap{}).value, EncodableValue(int64_t{0})) << "64-bit, 0 for no id";
  EXPECT_EQ(Call("startVideo", EncodableMap{{"deviceId", "RES-1"}}).kind, Answer::kSuccess);
  EXPECT_TRUE(dp->videoPlaying);
  // Without "isMute" a start brings the sound too; the next call gives 1 and stays muted.
  EXPECT_FALSE(dp->audioMuted);
  EXPECT_EQ(Call("startVideo", EncodableMap{{"deviceId", "RES-2"}, {"isMute", int32_t{1}}}).value, EncodableValue());
  DevicePoint* dp2 = deviceList().find("RES-2");
  ASSERT_NE(dp2, nullptr);
  EXPECT_TRUE(dp2->videoPlaying);
  EXPECT_TRUE(dp2->audioMuted);

  // An empty id stops every media object; the answer is 1.
  EXPECT_EQ(Call("stopVideo", EncodableMap{{"deviceId", ""}}).value, EncodableValue(int32_t{1}));
  EXPECT_FALSE(dp->videoPlaying);
  EXPECT_FALSE(dp2->videoPlaying);
  EXPECT_EQ(Call("destroyPlay", EncodableMap{}).value, EncodableValue(int32_t{1}));
  EXPECT_EQ(dp->videoWorkerState(), nimbra::kWorkerStopped);

  // The recording and conversion entry points answer as their callers expect: a recording that
  // cannot record (the camera does not play) is an error, never a success; a stop with nothing to
  // stop is none.
  Answer start = Call("startRecord", EncodableMap{{"deviceId", "RES-1"}, {"path", "./"}});
  // This failure comes as a channel error. ts2Mp4 below reports its failure differently: the call
  // succeeds and carries a negative number.
  EXPECT_EQ(start.kind, Answer::kError);
  EXPECT_EQ(Call("stopRecord", EncodableMap{{"deviceId", "RES-1"}}).kind, Answer::kSuccess);
  Answer ts = Call("ts2Mp4", EncodableMap{{"inFile", "missing.ts"}, {"outFile", "out.mp4"}});
  ASSERT_EQ(ts.kind, Answer::kSuccess);
  // Get gives null when the value has another type, so this check has to come before the value is
  // read.
  ASSERT_NE(ts.value.Get<int32_t>(), nullptr);
  EXPECT_LT(*ts.value.Get<int32_t>(), 0) << "a missing input fails";
  EXPECT_EQ(Call("snapshot", EncodableMap{{"deviceId", "RES-1"}, {"path", "shots/"}}).value, EncodableValue());
  // The call only leaves a request on the media object. No picture is drawn here to serve it, so
  // the flag is still set and is cleared by hand.
  EXPECT_TRUE(dp->snapshotRequested);
  dp->snapshotRequested = false;
}

// What the dispatch hands to the device connection library, call by call.
struct SentCommand {
  std::string id;
  uint32_t type;
  Bytes payload;
  uint8_t mode;
  // Compares member by member, which lets a whole list of recorded commands be compared at once.
  bool operator==(const SentCommand&) const = default;
};
// Guards `sent`, which the plug-in fills through RecordCommand while the test clears and reads it
// from its own thread.
std::mutex sentLock;
std::vector<SentCommand> sent;

// Stands in for the library's send function. The bytes are copied, so the comparison later does
// not depend on the caller's buffer, and with size 0 the data pointer is not touched.
int32_t RecordCommand(const char* sn, const char* name, uint32_t type, uint8_t* data, int32_t size, uint8_t mode) {
  EXPECT_EQ(name, nullptr);
  std::lock_guard<std::mutex> lock(sentLock);
  sent.push_back({sn, type, size > 0 ? Bytes(data, data + size) : Bytes{}, mode});
  // A value the plug-in would not come up with itself: startAudio answers with this 7, while
  // stopVideo keeps its own 1 and startVideo answers with no value.
  return 7;  // passed on as the answer where the method answers with it
}

TEST_F(DispatchTest, CommandsCarryTheirTypeAndPayloadBytes) {
  NimbraP2pPlugin::setCommandSender(RecordCommand);
  struct Case {
    const char* method;
    EncodableMap args;
    EncodableValue answer;
    // The commands expected from this one call, in the order they are sent.
    std::vector<SentCommand> commands;
  };
  // The expected bytes show the defaults and conversions. A missing quality is sent as 1. Quality
  // 258 is 0x102, and only its low byte 2 is sent. Byte 1 of the ptzControl payload is the reverse
  // of bOneStep: false gives 1, and leaving it out gives 0, as true would. An unmuted startVideo
  // is followed by the audio start 0x104, a muted one is not, and stopVideo sends the audio stop
  // 0x106 as well.
  const std::vector<Case> cases = {
      {"startVideo", {{"deviceId", "CMD-1"}, {"quality", int32_t{3}}}, EncodableValue(),
       {{"CMD-1", 0x100, {3, 0, 0, 0, 0}, 127}, {"CMD-1", 0x104, {}, 127}}},
      {"startVideo", {{"deviceId", "CMD-1"}, {"isMute", int32_t{1}}}, EncodableValue(),
       {{"CMD-1", 0x100, {1, 0, 0, 0, 0}, 127}}},
      {"stopVideo", {{"deviceId", "CMD-1"}}, EncodableValue(int32_t{1}),
       {{"CMD-1", 0x102, {}, 127}, {"CMD-1", 0x106, {}, 127}}},
      {"startAudio", {{"deviceId", "CMD-1"}}, EncodableValue(int32_t{7}), {{"CMD-1", 0x104, {}, 127}}},
      {"stopAudio", {{"deviceId", "CMD-1"}}, EncodableValue(int32_t{7}), {{"CMD-1", 0x106, {}, 127}}},
      {"changeQuality", {{"deviceId", "CMD-1"}, {"quality", int32_t{258}}}, EncodableValue(int32_t{7}),
       {{"CMD-1", 0x10E, {2, 0, 0, 0, 0}, 127}}},
      {"ptzControl", {{"deviceId", "CMD-1"}, {"cmd", int32_t{5}}, {"bOneStep", false}}, EncodableValue(int32_t{7}),
       {{"CMD-1", 0x110, {5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 127}}},
      {"ptzControl", {{"deviceId", "CMD-1"}, {"cmd", int32_t{2}}}, EncodableValue(int32_t{7}),
       {{"CMD-1", 0x110, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 127}}},
      {"changeFocus", {{"deviceId", "CMD-1"}, {"focus", int32_t{9}}}, EncodableValue(int32_t{7}),
       {{"CMD-1", 0x114, {9, 0, 0, 0, 0}, 127}}},
      {"getFocus", {{"deviceId", "CMD-1"}}, EncodableValue(int32_t{7}), {{"CMD-1", 0x116, {}, 127}}},
      {"sendEmptyCommand", {{"deviceId", "CMD-1"}, {"msgType", int32_t{0x1234}}}, EncodableValue(int32_t{7}),
       {{"CMD-1", 0x1234, {}, 127}}},
  };
  for (const Case& c : cases) {
    {
      // The lock has to be released before Call: RecordCommand takes the same mutex, so holding it
      // would block the method until Call's wait ran out.
      std::lock_guard<std::mutex> lock(sentLock);
      sent.clear();
    }
    Answer a = Call(c.method, c.args);
    EXPECT_EQ(a.kind, Answer::kSuccess) << c.method;
    EXPECT_EQ(a.value, c.answer) << c.method;
    std::lock_guard<std::mutex> lock(sentLock);
    EXPECT_EQ(sent, c.commands) << c.method;
  }
  // Takes RecordCommand out again, so that commands of later tests do not end up in `sent`.
  NimbraP2pPlugin::setCommandSender(nullptr);
  deviceList().destroyPlay("CMD-1");
}

TEST_F(DispatchTest, ConnectRefusesIdsItWouldHaveToCutAndNeverLogsTheKey) {
  const std::string key = "Acc3ss-K3y-never-logged";
  struct Case {
    std::string id, localIp;
    int32_t result;
  };
  // An id may have 1 to 19 characters and a local address up to 31. The cases stand right at the
  // edges: 20 and 32 are refused, 19 and 31 go through to the library.
  const Case cases[] = {
      {"", "", APP_ERR_BAD_ARG},
      {std::string(20, 'L'), "", APP_ERR_BAD_ARG},
      {"CONN-OK", std::string(32, '1'), APP_ERR_BAD_ARG},
      // Within the limits the library is asked (and answers that it is not initialised).
      {std::string(19, 'L'), std::string(31, '1'), APP_ERR_NOT_INIT},
  };
  for (const auto& c : cases) {
    Answer a = Call("APP_connect", EncodableMap{{"deviceId", c.id}, {"accessKey", key}, {"localIp", c.localIp},
                                                {"stunServers", "127.0.0.1"}});
    EXPECT_EQ(a.value, EncodableValue(c.result)) << c.id.size() << " " << c.localIp.size();
  }
  // The check comes before the media object is made, so a refused connect leaves nothing in the
  // list, not even for the good id "CONN-OK" with its overlong address.
  EXPECT_EQ(deviceList().find(std::string(20, 'L')), nullptr) << "a refused id makes no media object";
  EXPECT_EQ(deviceList().find("CONN-OK"), nullptr);
  EXPECT_NE(deviceList().find(std::string(19, 'L')), nullptr);
  const std::string log = ReadFile(nimbra_log::kFileName);
  // Shows that the connect did write its log line. Otherwise the search for the key below would
  // also pass on an empty log.
  EXPECT_NE(log.find("APP_connect:" + std::string(19, 'L') + ", 127.0.0.1, "), std::string::npos) << log;
  EXPECT_EQ(log.find(key), std::string::npos) << "the access key reached the log";
}

TEST_F(DispatchTest, NimbraLogWritesTheTextVerbatimAtItsLevel) {
  struct Case {
    int32_t level;
    char letter;
  };
  // Levels 0 to 4 have letters of their own; anything outside, such as 9 or -1, is written as V.
  const Case cases[] = {{0, 'A'}, {1, 'E'}, {2, 'W'}, {3, 'I'}, {4, 'D'}, {9, 'V'}, {-1, 'V'}};
  for (const auto& c : cases) {
    // The percent signs would be replaced if the text were ever used as a format string. The level
    // at the end makes each text unique in a log that keeps growing.
    const std::string text = "client says %s %n %d " + std::to_string(c.level);
    EXPECT_EQ(Call("nimbraLog", EncodableMap{{"tag", "live"}, {"level", c.level}, {"msg", text}}).kind,
              Answer::kSuccess);
    const std::string log = ReadFile(nimbra_log::kFileName);
    const size_t at = log.find(" " + text + "\n");
    ASSERT_NE(at, std::string::npos) << text;
    // Steps back to the end of the line before. On the first line of the file rfind finds nothing
    // and returns npos, and adding 1 wraps that to 0, the start of the file.
    const size_t lineStart = log.rfind('\n', at) + 1;
    // Six characters are the level letter and "/live".
    EXPECT_EQ(log.substr(lineStart, 6), std::string(1, c.letter) + "/live") << log.substr(lineStart, at - lineStart);
  }
  // Defaults: info, empty tag, empty text.
  EXPECT_EQ(Call("nimbraLog", EncodableMap{}).kind, Answer::kSuccess);
}

TEST(ConnectAuthBlock, DigestTimesAndFlag) {
  // The published MD5 test value for "abc", so the digest is checked on its own before the block
  // below relies on it.
  EXPECT_EQ(nimbra::md5Digest("abc"),
            (std::array<uint8_t, 16>{0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0, 0xd6, 0x96, 0x3f, 0x7d, 0x28,
                                     0xe1, 0x7f, 0x72}));
  // Bit 31 cleared; the text is "t:t:key" and the key ends at a zero byte.
  const uint64_t seconds = 0x80000000ull + 1700000000ull;
  // The seconds are 2147483648 + 1700000000; with bit 31 cleared, 1700000000 is left. The key has
  // 11 characters including the zero byte, and only "secret" may enter the digest.
  const auto block = nimbra::makeConnectAuthBlock(seconds, std::string("secret\0tail", 11));
  EXPECT_EQ(std::memcmp(block.data(), nimbra::md5Digest("1700000000:1700000000:secret").data(), 16), 0);
  uint32_t t1, t2;
  // The 32 bytes are the digest (0 to 15), the time twice (16 to 19 and 20 to 23), the flag (24)
  // and zeros. The times are copied out because a byte array need not be aligned for a uint32_t.
  std::memcpy(&t1, block.data() + 16, 4);
  std::memcpy(&t2, block.data() + 20, 4);
  EXPECT_EQ(t1, 1700000000u);
  EXPECT_EQ(t2, 1700000000u);
  EXPECT_EQ(block[24], 1);
  for (int i = 25; i < 32; ++i) EXPECT_EQ(block[i], 0) << i;
}

TEST_F(DispatchTest, MessageCallbackTurnsStatesAndFocusIntoEvents) {
  // Comes before the first message, as the reports below are checked by their events.
  Listen();
  Message("MSG-1", E_MSG_CONNECT_STATE, Status(1, 0));
  Message("MSG-1", E_MSG_CONNECT_STATE, Status(10, 1));
  // A negative status must keep its sign on the way to text.
  Message("MSG-1", E_MSG_CONNECT_STATE, Status(-3, 2));
  Message("MSG-1", E_MSG_CONNECT_STATE, Bytes{6, 0, 0, 0});  // too short for the mode: ignored
  Message("MSG-1", E_MSG_LENS_FOCUS_STATE, Bytes{1});
  Message("MSG-1", E_MSG_LENS_FOCUS_STATE, Bytes{});  // no focus byte: ignored
  // A report with an empty id is still passed on as an event, but makes no media object, as the
  // last check shows.
  Message("", E_MSG_CONNECT_STATE, Status(6, 0));
  // A message type that gives no event. Its id still has to turn up in the device list.
  Message("MSG-2", 150, Bytes(32, 0));
  SettleMsg();
  const std::vector<EncodableValue> expected = {
      StatusEvent("MSG-1", "1", "0"), StatusEvent("MSG-1", "10", "1"), StatusEvent("MSG-1", "-3", "2"),
      EncodableMap{{"pSN", "MSG-1"}, {"nMsgType", int32_t{279}}, {"pMsg", "1"}}, StatusEvent("", "6", "0")};
  EXPECT_EQ(msgEvents, expected);
  EXPECT_NE(deviceList().find("MSG-2"), nullptr) << "any report makes the camera's media object";
  EXPECT_EQ(deviceList().find(""), nullptr);
}

TEST_F(DispatchTest, DeviceParametersSetTheAudioFormat) {
  // Six 16-bit values take bytes 0 to 11, then come the rate in bytes 12 and 13, the sample width
  // in byte 14 and the channels in byte 15. The low byte comes first: 0x80, 0x3E is 0x3E80, or
  // 16000.
  Bytes params{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0x80, 0x3E, 8, 2};  // 16000 Hz, 8 bits, stereo
  Message("PAR-1", MSG_DEVICE_PARAMS, params);
  DevicePoint* dp = deviceList().find("PAR-1");
  ASSERT_NE(dp, nullptr);
  EXPECT_EQ(dp->sampleRate, 16000);
  EXPECT_EQ(dp->bitsPerSample, 8);
  EXPECT_EQ(dp->channels, 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dp->devParams[i], i + 1) << "kept in the message's order";
  params.pop_back();  // 15 bytes: not a parameter message
  // Changes the rate to 0x3E40, or 15936, so that a short message taken by mistake would show in
  // sampleRate.
  params[12] = 0x40;
  Message("PAR-1", MSG_DEVICE_PARAMS, params);
  EXPECT_EQ(dp->sampleRate, 16000);
}

TEST_F(DispatchTest, MediaCallbackAnnouncesEveryKnownFrameAndQueuesOnlyForRunningWorkers) {
  Listen();
  // Paused workers: announced, remembered, not queued.
  Media("AV-1", MediaFrame(E_CODECID_VIDEO_H265, 100));
  Media("AV-1", MediaFrame(E_CODECID_AUDIO_G711A, 160));
  SettleAv();
  EXPECT_EQ(avEvents, (std::vector<EncodableValue>{AvEvent("AV-1", 1), AvEvent("AV-1", 0)}));
  DevicePoint* dp = deviceList().find("AV-1");
  ASSERT_NE(dp, nullptr);
  EXPECT_EQ(dp->rawVideoQueue.size(), 0u);
  EXPECT_EQ(dp->rawAudioQueue.size(), 0u);
  EXPECT_EQ(dp->videoCodec, E_CODECID_VIDEO_H265);
  EXPECT_EQ(dp->audioCodec, E_CODECID_AUDIO_G711A);
  EXPECT_EQ(dp->width, 640);
  EXPECT_EQ(dp->height, 360);

  // Running workers: of seven frames of one group the first six stay, in order (the seventh
  // would push out the frames the others refer back to).
  dp->videoWorker.setState(nimbra::kWorkerRunning);
  dp->audioWorker.setState(nimbra::kWorkerRunning);
  // None of these frames is a key frame. Their payloads are 11 to 17 bytes long, so a frame's
  // length tells which one it is.
  for (uint16_t seq = 1; seq <= 7; ++seq) Media("AV-1", MediaFrame(E_CODECID_VIDEO_H264, 10 + seq, seq));
  ASSERT_EQ(dp->rawVideoQueue.size(), 6u);
  auto first = dp->rawVideoQueue.take();
  EXPECT_EQ(first->seq, 1);
  EXPECT_EQ(first->length, 11);
  EXPECT_EQ(first->frameType, 1);
  EXPECT_EQ(first->fps, 25);
  EXPECT_EQ(first->timestamp, 42u);
  EXPECT_EQ(first->data()[10], 10);
  EXPECT_EQ(dp->fps, 25);
  // More than tidying up: after the refused seventh frame the queue turns away everything up to
  // the next key frame, and the "HH03" frame below is not one. Emptying the queue ends that.
  dp->clearRawVideoQueue();

  // G.711A keeps its head (208 bytes, kind 1); AAC only its payload.
  Media("AV-1", MediaFrame(E_CODECID_AUDIO_G711A, 160));
  Media("AV-1", MediaFrame(E_CODECID_AUDIO_AAC, 37));
  auto g711 = dp->rawAudioQueue.take();
  auto aac = dp->rawAudioQueue.take();
  ASSERT_TRUE(g711 && aac);
  EXPECT_EQ(g711->kind, 1);
  // 48 bytes of head and 160 of payload.
  EXPECT_EQ(g711->size, 208u);
  EXPECT_EQ(std::memcmp(g711->data(), "HH02", 4), 0);
  EXPECT_EQ(aac->kind, 0);
  EXPECT_EQ(aac->size, 37u);
  EXPECT_EQ(aac->data()[36], 36);

  // A large head: its payload is what arrived, whatever stands at offsets 8 to 15.
  Bytes large = MediaFrame(E_CODECID_VIDEO_H264, 300, 9, "HH03");
  // Read as in an "HH02" head, these bytes would announce a payload of 0xFFFFFFFF bytes, and the
  // frame would be refused.
  std::memset(large.data() + 8, 0xFF, 8);
  Media("AV-1", large);
  auto big = dp->rawVideoQueue.take();
  ASSERT_TRUE(big);
  EXPECT_EQ(big->length, 300);

  // The frames above were announced as well. Their events have to be in before the list is
  // emptied, or they would turn up in the check for no events.
  SettleAv();
  avEvents.clear();
  // Frames that cannot be read, unknown codecs and empty ids: no event, nothing queued.
  Bytes lying = MediaFrame(E_CODECID_VIDEO_H264, 10);
  lying[12] = 11;  // announces more than it carries
  Media("AV-1", lying);
  // One byte short of a whole head.
  Media("AV-1", Bytes(47, 0));
  Media("AV-1", MediaFrame(7, 10));
  Media("", MediaFrame(E_CODECID_VIDEO_H264, 10));
  SettleAv();
  EXPECT_EQ(avEvents, std::vector<EncodableValue>{});
  EXPECT_EQ(dp->rawVideoQueue.size(), 0u);
  EXPECT_EQ(dp->rawAudioQueue.size(), 0u);
  // The running states were set by hand with no threads behind them, so they are taken back before
  // the media object is left in the list.
  dp->videoWorker.setState(nimbra::kWorkerStopped);
  dp->audioWorker.setState(nimbra::kWorkerStopped);
}
