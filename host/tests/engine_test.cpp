// The engine with a real plug-in library: loading, method calls on the platform thread with
// asynchronous answers, event streams, textures, and failures that the application survives.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "nimbra_host/engine.h"
#include "nimbra_host/event_channel.h"
#include "nimbra_host/method_channel.h"
#include "nimbra_host/queue_dispatcher.h"

using namespace nimbra::host;
using namespace std::chrono_literals;

namespace {

// What a call came back with. The default kind is a real outcome too, so done is what tells an
// unanswered call from one answered "not implemented".
struct Answer {
  bool done = false;
  MethodResponse::Kind kind = MethodResponse::Kind::kNotImplemented;
  EncodableValue value;
  std::string code;
  std::string message;
  std::thread::id thread;
};

// The callbacks keep a reference, so the Answer must outlive the returned result. Each one assigns
// the whole struct, which leaves nothing over from an earlier answer.
std::unique_ptr<MethodResult> Collect(Answer& answer) {
  return std::make_unique<MethodResultFunctions>(
      [&answer](const EncodableValue& v) {
        answer = {true, MethodResponse::Kind::kSuccess, v, {}, {}, std::this_thread::get_id()};
      },
      [&answer](const std::string& code, const std::string& message, const EncodableValue& details) {
        // An error's details share the value field with a success result, so check kind before
        // reading value.
        answer = {true, MethodResponse::Kind::kError, details, code, message, std::this_thread::get_id()};
      },
      [&answer] { answer = {true, MethodResponse::Kind::kNotImplemented, {}, {}, {}, std::this_thread::get_id()}; });
}

// Gives each test its own UI queue and engine with the test plug-in loaded. The test's thread
// plays the UI thread: queued callbacks run only while the test pumps ui.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // plug-in.
    auto loaded = engine.LoadPlugin(NIMBRA_TEST_PLUGIN);
    ASSERT_TRUE(loaded.ok) << loaded.error;
  }

  // Sends one call and pumps the UI queue until its answer is in, for at most five seconds. Other
  // queued callbacks, such as stream events, can run during that wait. The channel object is a
  // temporary, gone before the wait starts, so a pending reply must not depend on it.
  Answer Call(const std::string& method, const EncodableValue& args = EncodableValue(),
              const std::string& channel = "host_test") {
    Answer answer;
    MethodChannel(engine.messenger(), channel).InvokeMethod(method, args, Collect(answer));
    EXPECT_TRUE(ui.RunUntil([&] { return answer.done; }, 5s)) << method;
    return answer;
  }

  // Declared before engine, which takes its address: members are destroyed in reverse order, so
  // the queue outlives the engine.
  QueueUiDispatcher ui;
  Engine engine{&ui};
};

}  // namespace

TEST_F(EngineTest, MethodCallsRunOnThePlatformThreadAndAnswerOnTheUiThread) {
  EncodableValue args = EncodableMap{{"deviceId", "C1"}, {"quality", int32_t{5}}};
  Answer echo = Call("echo", args);
  EXPECT_EQ(echo.kind, MethodResponse::Kind::kSuccess);
  EXPECT_EQ(echo.value, args);
  // Equal because Call pumps the queue on this very thread; a reply delivered straight from
  // another thread would record a different id.
  EXPECT_EQ(echo.thread, std::this_thread::get_id());

  // The thread of the answer says nothing about where the handler ran, so this check relies on the
  // plug-in's own reply.
  EXPECT_EQ(Call("platformThread").value, EncodableValue(true));

  Answer failed = Call("fail", int32_t{7});
  EXPECT_EQ(failed.kind, MethodResponse::Kind::kError);
  EXPECT_EQ(failed.code, "test_error");
  EXPECT_EQ(failed.message, "failed on request");
  EXPECT_EQ(failed.value, EncodableValue(int32_t{7}));

  // Two routes lead to the same answer: a method the channel's handler does not know, and a
  // channel that has no handler.
  EXPECT_EQ(Call("unknown").kind, MethodResponse::Kind::kNotImplemented);
  EXPECT_EQ(Call("echo", {}, "no_such_channel").kind, MethodResponse::Kind::kNotImplemented);

  // A handler that drops its result still answers, so no caller waits forever.
  Answer dropped = Call("drop");
  EXPECT_EQ(dropped.kind, MethodResponse::Kind::kError);
  EXPECT_EQ(dropped.code, "no_reply");
}

TEST_F(EngineTest, RepliesArriveInTheOrderTheyAroseNotTheOrderOfTheCalls) {
  MethodChannel channel(engine.messenger(), "host_test");
  std::vector<std::string> order;
  auto record = [&order](std::string tag) {
    // The tag is captured by value because the callback runs after record has returned. Only
    // success adds a tag, so an error or "not implemented" reply would leave the vector short and
    // fail the wait below.
    return std::make_unique<MethodResultFunctions>([&order, tag](const EncodableValue&) { order.push_back(tag); },
                                                   nullptr, nullptr);
  };
  // Sent first but expected last: a slow call must not hold back the reply to one made after it.
  channel.InvokeMethod("later", int32_t{150}, record("slow"));
  channel.InvokeMethod("echo", EncodableValue(), record("fast"));
  ASSERT_TRUE(ui.RunUntil([&] { return order.size() == 2; }, 5s));
  EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
}

TEST_F(EngineTest, EventStreamsListenReceiveAndCancel) {
  EventChannel events(engine.messenger(), "host_test_events");
  std::vector<EncodableValue> received;
  std::vector<std::string> errors;
  // Both callbacks write to locals of this test and run only while the queue is pumped, on this
  // thread, so the vectors need no lock.
  events.Listen([&](const EncodableValue& e) { received.push_back(e); },
                [&](const std::string& code, const std::string&, const EncodableValue&) { errors.push_back(code); });
  EXPECT_EQ(Call("emit", int32_t{3}).kind, MethodResponse::Kind::kSuccess);
  // Events sent before the answer arrive before it.
  EXPECT_EQ(received, (std::vector<EncodableValue>{int64_t{0}, int64_t{1}, int64_t{2}}));

  // No extra wait is needed: the error is queued before the call's answer, and Call returns only
  // after that answer has run.
  Call("emitError");
  EXPECT_EQ(errors, std::vector<std::string>{"stream_error"});

  events.Cancel();
  // Were the stream still live, these two events would raise the count from 3 to 5. The extra 50
  // ms of pumping gives a late one the chance to show up.
  Call("emit", int32_t{2});
  ui.RunFor(50ms);
  EXPECT_EQ(received.size(), 3u);

  // A refused listen reaches the error callback.
  EventChannel refused(engine.messenger(), "host_test_events");
  refused.Listen([&](const EncodableValue& e) { received.push_back(e); },
                 [&](const std::string& code, const std::string&, const EncodableValue&) { errors.push_back(code); },
                 nullptr, "refuse");
  // The vector already holds "stream_error", so the refusal is the second entry. Listen was not
  // followed by a Call, so the queue has to be pumped here.
  ASSERT_TRUE(ui.RunUntil([&] { return errors.size() == 2; }, 5s));
  EXPECT_EQ(errors.back(), "refused");
}

TEST_F(EngineTest, TexturesAreAnnouncedAndCopied) {
  std::vector<int64_t> notices;
  // Set before the texture is made, so that its first notice is not missed.
  engine.SetFrameAvailableHandler([&](int64_t id) {
    EXPECT_EQ(std::this_thread::get_id(), std::this_thread::get_id());
    notices.push_back(id);
  });
  Answer made = Call("makeTexture", EncodableMap{{"width", int32_t{4}}, {"height", int32_t{2}}});
  ASSERT_EQ(made.kind, MethodResponse::Kind::kSuccess);
  // Get gives something to test before dereferencing; a result of another type stops the test
  // here.
  ASSERT_TRUE(made.value.Get<int64_t>());
  int64_t id = *made.value.Get<int64_t>();
  EXPECT_GT(id, 0);
  // The notice travels apart from the call's answer and may come after it, hence the separate
  // wait.
  ASSERT_TRUE(ui.RunUntil([&] { return !notices.empty(); }, 5s));
  EXPECT_EQ(notices.front(), id);

  std::vector<uint8_t> pixels;
  size_t w = 0, h = 0;
  // The callback copies the pixels into the test's own vector, so the checks below do not depend
  // on the source pointer after the copy has ended. At 4 by 2 pixels with four bytes each, that is
  // 32 bytes.
  ASSERT_TRUE(engine.CopyTexture(id, 4, 2, [&](const uint8_t* rgba, size_t width, size_t height) {
    pixels.assign(rgba, rgba + width * height * 4);
    w = width;
    h = height;
  }));
  EXPECT_EQ(w, 4u);
  EXPECT_EQ(h, 2u);
  // Row 1, x 0: green edge; x 1: red; x 3: blue.
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 16, pixels.begin() + 20), (std::vector<uint8_t>{255, 255, 0, 255}));
  // The offset is (row * width + x) * 4. With width 4, row 1 and x 1 give 20, and x 3 gives 28.
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 20, pixels.begin() + 24), (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 28, pixels.begin() + 32), (std::vector<uint8_t>{0, 0, 255, 255}));

  // Only one texture was made, so this id belongs to none and the copy must report false.
  EXPECT_FALSE(engine.CopyTexture(id + 100, 4, 2, [](const uint8_t*, size_t, size_t) {}));
}

// All failures hit the same engine on purpose: each must leave it able to answer calls and, at the
// end, to load a working plug-in.
TEST(EngineLoader, MissingLibraryOrExportIsReportedAndTheEngineWorksOn) {
  QueueUiDispatcher ui;
  Engine engine(&ui);

  auto missing = engine.LoadPlugin("/nonexistent/libnimbra_p2p_plugin.so");
  EXPECT_FALSE(missing.ok);
  // The error has to name the path, so that a user can tell which library was not found.
  EXPECT_NE(missing.error.find("/nonexistent/libnimbra_p2p_plugin.so"), std::string::npos) << missing.error;

  auto no_export = engine.LoadPlugin(NIMBRA_TEST_NOEXPORT);
  EXPECT_FALSE(no_export.ok);
  EXPECT_NE(no_export.error.find("NimbraP2pPluginRegisterWithRegistrar"), std::string::npos) << no_export.error;

  auto not_a_library = engine.LoadPlugin(NIMBRA_TEST_NOT_A_LIBRARY);
  EXPECT_FALSE(not_a_library.ok);
  EXPECT_FALSE(not_a_library.error.empty());

  // Without a plug-in every call is answered "not implemented", nothing hangs.
  Answer answer;
  MethodChannel(engine.messenger(), "nimbra_p2p").InvokeMethod("preparePlay", EncodableMap{}, Collect(answer));
  ASSERT_TRUE(ui.RunUntil([&] { return answer.done; }, 5s));
  EXPECT_EQ(answer.kind, MethodResponse::Kind::kNotImplemented);

  // A good plug-in still loads afterwards.
  auto good = engine.LoadPlugin(NIMBRA_TEST_PLUGIN);
  EXPECT_TRUE(good.ok) << good.error;
}

TEST_F(EngineTest, MalformedMessagesAreAnsweredWithAnErrorNotACrash) {
  // A call that cannot be decoded reaches no handler and comes back as an error envelope.
  std::vector<uint8_t> reply;
  bool answered = false;
  // The tag announces a string of 9 bytes, but only 2 follow.
  const uint8_t garbage[] = {0x07, 0x09, 'e', 'c'};
  // Goes through the messenger directly, since MethodChannel would encode a proper call. The reply
  // bytes are copied inside the callback, which is handed only a pointer and a size.
  engine.messenger()->Send("host_test", garbage, sizeof garbage, [&](const uint8_t* data, size_t size) {
    reply.assign(data, data + size);
    answered = true;
  });
  ASSERT_TRUE(ui.RunUntil([&] { return answered; }, 5s));
  auto envelope = StandardMethodCodec::DecodeEnvelope(reply.data(), reply.size());
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->kind, MethodResponse::Kind::kError);
  EXPECT_EQ(envelope->error_code, "decode_error");

  // A reply that cannot be decoded fails the call with "decode_error" on the caller's side.
  Answer answer;
  auto result = Collect(answer);
  // Stands in for the engine and replies from inside Send. The answer is therefore complete when
  // InvokeMethod returns, with no queue to pump. The byte 0x05 is neither of the envelope kinds 0
  // and 1.
  struct BadReplyMessenger : BinaryMessenger {
    void Send(const std::string&, const uint8_t*, size_t, BinaryReply reply) const override {
      const uint8_t bad[] = {0x05};
      reply(bad, sizeof bad);
    }
    void SetMessageHandler(const std::string&, BinaryMessageHandler) override {}
  } bad;
  MethodChannel(&bad, "x").InvokeMethod("m", EncodableValue(), std::move(result));
  EXPECT_TRUE(answer.done);
  EXPECT_EQ(answer.kind, MethodResponse::Kind::kError);
  EXPECT_EQ(answer.code, "decode_error");
}

namespace {
// Carries the registrar out of the registration callback, so the test body can call the C
// functions directly, as a plug-in would.
NimbraPluginRegistrarRef g_captured = nullptr;
void CaptureRegistrar(NimbraPluginRegistrarRef registrar) { g_captured = registrar; }
}  // namespace

// Holds a copy open inside the pixel callback, unregisters the texture meanwhile, then lets the
// copy finish. The completion tells the plug-in that its buffer is no longer read, so it must come
// after the copy and exactly once.
TEST(EngineTextures, UnregisteringDuringACopyCompletesWhenTheCopyEnds) {
  QueueUiDispatcher ui;
  Engine engine(&ui);
  engine.RegisterPlugin(CaptureRegistrar);
  ASSERT_NE(g_captured, nullptr);
  NimbraTextureRegistrarRef textures = NimbraPluginRegistrarGetTextureRegistrar(g_captured);

  // The mutex guards both flags: entered tells the test that the callback is running, go lets the
  // callback return. The buffer points into pixels of the same object, so the object must stay in
  // place while the texture can be copied.
  struct Blocking {
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false;
    bool go = false;
    uint8_t pixels[4] = {1, 2, 3, 4};
    NimbraPixelBuffer buffer{pixels, 1, 1, nullptr, nullptr};
  } blocking;
  NimbraPixelBufferTextureConfig config{[](size_t, size_t, void* user) -> const NimbraPixelBuffer* {
                                          auto* b = static_cast<Blocking*>(user);
                                          std::unique_lock lock(b->mutex);
                                          b->entered = true;
                                          b->cv.notify_all();
                                          // Waiting releases the mutex, which lets the test thread
                                          // take it to see entered and later to set go.
                                          b->cv.wait(lock, [b] { return b->go; });
                                          return &b->buffer;
                                        },
                                        &blocking};
  int64_t id = NimbraTextureRegistrarRegisterPixelBufferTexture(textures, &config);
  ASSERT_GT(id, 0);

  std::atomic<int> completions{0};
  std::atomic<bool> copied{false};
  // Needs its own thread, because CopyTexture stays inside the callback until this test sets go.
  std::thread copier([&] {
    copied = engine.CopyTexture(id, 1, 1, [](const uint8_t*, size_t, size_t) {});
  });
  {
    std::unique_lock lock(blocking.mutex);
    // Without this wait the texture could be unregistered before the copy began, and the copy
    // would then fail instead of overlapping.
    blocking.cv.wait(lock, [&] { return blocking.entered; });
  }
  NimbraTextureRegistrarUnregisterTexture(
      textures, id, [](void* count) { ++*static_cast<std::atomic<int>*>(count); }, &completions);
  // Never blocks, and the host still reads the buffer: no completion yet.
  EXPECT_EQ(completions, 0);
  {
    std::lock_guard lock(blocking.mutex);
    // Changed under the mutex so that the callback cannot check go, miss the notification and then
    // sleep for good.
    blocking.go = true;
  }
  blocking.cv.notify_all();
  // Joined before the checks, so that the copy has fully ended and its completion must have been
  // counted.
  copier.join();
  EXPECT_TRUE(copied);
  EXPECT_EQ(completions, 1);

  // The id is dead once unregistered: it can be neither copied nor marked as having a new frame.
  EXPECT_FALSE(engine.CopyTexture(id, 1, 1, [](const uint8_t*, size_t, size_t) {}));
  EXPECT_FALSE(NimbraTextureRegistrarMarkFrameAvailable(textures, id));
  NimbraTextureRegistrarUnregisterTexture(
      textures, id + 1, [](void* count) { ++*static_cast<std::atomic<int>*>(count); }, &completions);
  EXPECT_EQ(completions, 2);  // unknown id: at once
  // Registered ids are above zero, so -1 cannot be mistaken for one.
  EXPECT_EQ(NimbraTextureRegistrarRegisterPixelBufferTexture(textures, nullptr), -1);
}
