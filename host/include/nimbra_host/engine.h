// The host side: runs plug-ins on a platform thread and connects them to the client application.
//
// The client application lives on one UI thread; everything the engine hands to it (method
// replies, channel messages, frame-available notices) is posted through its UiDispatcher, in the
// order it arose. Plug-in handlers run on the engine's platform thread, so a slow plug-in call
// never stalls the UI.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "nimbra_host/binary_messenger.h"
#include "nimbra_host/plugin_api.h"

namespace nimbra::host {

// Runs tasks on the client application's UI thread, one at a time, in the order posted.
// Post may be called from any thread.
class UiDispatcher {
 public:
  virtual ~UiDispatcher() = default;
  virtual void Post(std::function<void()> task) = 0;
};

struct PluginLoadResult {
  bool ok = false;
  std::string error;  // what went wrong, for the log and the user
};

inline constexpr const char* kPluginRegisterSymbol = "NimbraP2pPluginRegisterWithRegistrar";

class NIMBRA_HOST_API Engine {
 public:
  // ui must outlive the engine.
  explicit Engine(UiDispatcher* ui);
  // Destroys the plug-ins on the platform thread and stops it. Plug-in libraries stay loaded.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The client application's messenger (use on the UI thread): Send reaches the plug-ins' handlers
  // on the platform thread, replies come back through the UiDispatcher; handlers set here receive
  // what the plug-ins send, on the UI thread.
  BinaryMessenger* messenger();

  // Loads a plug-in library, resolves its registration export and registers it on the platform
  // thread (waits for that). On failure nothing is registered and the engine works on without it.
  PluginLoadResult LoadPlugin(const std::string& library_path, const std::string& symbol = kPluginRegisterSymbol);
  // Registers a plug-in linked into the program; waits until its registration has run.
  void RegisterPlugin(NimbraPluginRegisterFunction register_function);

  // Called on the UI thread when a texture has a new picture; one notice per burst of marks.
  void SetFrameAvailableHandler(std::function<void(int64_t texture_id)> handler);
  // Copies a texture's current picture (RGBA, rows of width * 4 bytes) into sink; false when the
  // texture is unknown or has no picture. Call from the thread that shows textures.
  bool CopyTexture(int64_t texture_id, size_t width, size_t height,
                   const std::function<void(const uint8_t* rgba, size_t width, size_t height)>& sink);

  // Runs a task on the platform thread after every task posted before it.
  bool PostPlatformTask(std::function<void()> task);
  // Waits until every platform task posted before this call has run (tests, shutdown).
  void FlushPlatformThread();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace nimbra::host
