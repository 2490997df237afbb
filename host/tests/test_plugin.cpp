// A small plug-in for the host's own tests and the harness: an echo method channel, an event
// channel fed on request, and a texture with a known picture.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "nimbra_host/event_channel.h"
#include "nimbra_host/method_channel.h"
#include "nimbra_host/plugin_registrar.h"

using namespace nimbra::host;

namespace {

// Owns one fixed picture and lends it to the host without copying. The mutex is taken when the
// host asks for the pixels and given back by the release callback, so a second request waits until
// the first is released.
class TestTexture {
 public:
  TestTexture(size_t width, size_t height) : pixels_(width * height * 4) {
    // Left half red, right half blue, opaque; the first pixel of each row green.
    for (size_t y = 0; y < height; ++y) {
      for (size_t x = 0; x < width; ++x) {
        uint8_t* p = &pixels_[(y * width + x) * 4];
        // Integer division gives the odd column to the right half: width 5 has 2 red and 3 blue
        // columns.
        bool left = x < width / 2;
        p[0] = left ? 255 : 0;
        // Added to the half's own colour, so with a width of 2 or more column 0 holds the bytes
        // 255, 255, 0, 255.
        p[1] = x == 0 ? 255 : 0;
        p[2] = left ? 0 : 255;
        p[3] = 255;
      }
    }
    // Points into pixels_ and at this object, so pixels_ must not be resized and the object must
    // stay at its address. A std::mutex has to be unlocked by the thread that locked it, which
    // binds the release call to the thread that asked for the pixels.
    desc_ = {pixels_.data(), width, height, [](void* self) { static_cast<TestTexture*>(self)->mutex_.unlock(); }, this};
    texture_ = std::make_unique<PixelBufferTexture>([this](size_t, size_t) {
      mutex_.lock();  // released by the host through the release callback
      return &desc_;
    });
  }
  PixelBufferTexture* texture() { return texture_.get(); }

 private:
  std::mutex mutex_;
  std::vector<uint8_t> pixels_;
  NimbraPixelBuffer desc_{};
  std::unique_ptr<PixelBufferTexture> texture_;
};

class TestPlugin : public Plugin {
 public:
  explicit TestPlugin(PluginRegistrar* registrar)
      : registrar_(registrar),
        methods_(registrar->messenger(), "host_test"),
        events_(registrar->messenger(), "host_test_events") {
    // Both channels' handlers capture this, so the plug-in must stay at one address while they are
    // set.
    methods_.SetMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
      Handle(call, std::move(result));
    });
    events_.SetStreamHandler(std::make_unique<StreamHandlerFunctions>(
        [this](const EncodableValue* args, std::unique_ptr<EventSink> sink) -> std::unique_ptr<StreamHandlerError> {
          // Listening with the string "refuse" returns an error and leaves sink_ as it was; other
          // arguments, or none, are accepted.
          if (args && args->Get<std::string>() && *args->Get<std::string>() == "refuse")
            return std::make_unique<StreamHandlerError>(StreamHandlerError{"refused", "not now", EncodableValue()});
          sink_ = std::move(sink);
          return nullptr;
        },
        [this](const EncodableValue*) -> std::unique_ptr<StreamHandlerError> {
          // With sink_ empty, later emit requests send nothing but are still answered.
          sink_.reset();
          return nullptr;
        }));
  }

  ~TestPlugin() override {
    // Workers use the texture registrar and this object, so they are joined before anything is
    // torn down; this can take as long as the longest delay still running. Textures are
    // unregistered next, while textures_ still holds them, because members are destroyed only
    // after this body.
    for (auto& t : workers_) t.join();
    for (int64_t id : texture_ids_) registrar_->texture_registrar()->UnregisterTexture(id);
  }

 private:
  void Handle(const MethodCall& call, std::unique_ptr<MethodResult> result) {
    const std::string& m = call.method;
    if (m == "echo") {
      result->Success(call.arguments);
    } else if (m == "fail") {
      result->Error("test_error", "failed on request", call.arguments);
    } else if (m == "later") {
      // Answers from another thread after the given milliseconds.
      int64_t delay = call.arguments.AsInteger().value_or(0);
      // The worker's lambda holds the result by shared pointer and the arguments by copy, because
      // call is only a reference and may be gone when the delay ends.
      std::shared_ptr<MethodResult> shared(std::move(result));
      EncodableValue args = call.arguments;
      workers_.emplace_back([shared, delay, args] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        shared->Success(args);
      });
    } else if (m == "drop") {
      // answered by the result's destructor
    } else if (m == "emit") {
      // Sends n events 0..n-1 on the event channel, then answers.
      int64_t n = call.arguments.AsInteger().value_or(0);
      // n = 3 sends 0, 1, 2 before the answer; zero or a negative n sends none.
      for (int64_t i = 0; i < n; ++i) {
        if (sink_) sink_->Success(EncodableValue(i));
      }
      result->Success();
    } else if (m == "emitError") {
      if (sink_) sink_->Error("stream_error", "on request");
      result->Success();
    } else if (m == "makeTexture") {
      // {width, height} -> texture id; one frame is marked available from another thread.
      const auto* w = FindKey(call.arguments, "width");
      const auto* h = FindKey(call.arguments, "height");
      // A missing or non-integer size falls back to 4 x 2.
      auto texture = std::make_unique<TestTexture>(w ? w->AsInteger().value_or(4) : 4, h ? h->AsInteger().value_or(2) : 2);
      int64_t id = registrar_->texture_registrar()->RegisterTexture(texture->texture());
      // Moving the unique_ptr leaves the TestTexture where it is, so the pointer just registered
      // stays valid, also when the vector grows.
      textures_.push_back(std::move(texture));
      texture_ids_.push_back(id);
      auto* textures = registrar_->texture_registrar();
      workers_.emplace_back([textures, id] { textures->MarkTextureFrameAvailable(id); });
      result->Success(EncodableValue(id));
    } else if (m == "markFrameLater") {
      // {id, ms}: marks the texture's frame from another thread after ms.
      int64_t id = FindKey(call.arguments, "id")->AsInteger().value_or(0);
      int64_t delay = FindKey(call.arguments, "ms")->AsInteger().value_or(0);
      auto* textures = registrar_->texture_registrar();
      workers_.emplace_back([textures, id, delay] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        textures->MarkTextureFrameAvailable(id);
      });
      result->Success();
    } else if (m == "emitLater") {
      // {n, ms}: after ms, sends {"n": 0..n-1} from the platform thread.
      int64_t n = FindKey(call.arguments, "n")->AsInteger().value_or(0);
      int64_t delay = FindKey(call.arguments, "ms")->AsInteger().value_or(0);
      workers_.emplace_back([this, n, delay] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        // sink_ has no lock, so the worker posts the loop instead of touching it. Whether anyone
        // listens is checked when each event is sent, not when the request came.
        registrar_->PostTask([this, n] {
          for (int64_t i = 0; i < n; ++i)
            if (sink_) sink_->Success(EncodableMap{{"n", EncodableValue(i)}});
        });
      });
      // Answers at once, without waiting for the delay or the events.
      result->Success();
    } else if (m == "markFrame") {
      // Passes on the registrar's own result; a non-integer argument is tried as id 0.
      result->Success(registrar_->texture_registrar()->MarkTextureFrameAvailable(call.arguments.AsInteger().value_or(0)));
    } else if (m == "platformThread") {
      result->Success(registrar_->RunsTasksOnCurrentThread());
    } else {
      result->NotImplemented();
    }
  }

  PluginRegistrar* registrar_;
  MethodChannel methods_;
  EventChannel events_;
  // Null while nobody listens on the event channel.
  std::unique_ptr<EventSink> sink_;
  // Finished threads stay here until the destructor joins them.
  std::vector<std::thread> workers_;
  std::vector<std::unique_ptr<TestTexture>> textures_;
  std::vector<int64_t> texture_ids_;
};

}  // namespace

// C linkage keeps the symbol name unmangled, so that it can be looked up by name in the loaded
// library.
extern "C" NIMBRA_PLUGIN_EXPORT void NimbraP2pPluginRegisterWithRegistrar(NimbraPluginRegistrarRef ref) {
  auto* registrar = PluginRegistrarManager::Instance().GetRegistrar(ref);
  // The registrar takes ownership of the plug-in, which keeps only a plain pointer back to it.
  registrar->AddPlugin(std::make_unique<TestPlugin>(registrar));
}
