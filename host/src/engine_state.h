// Internals shared by the engine, its flat C interface and the plug-in loader.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nimbra_host/engine.h"
#include "task_runner.h"

// Plug-ins hold this only as an opaque handle; the flat functions follow state back to the engine.
struct NimbraPluginRegistrar {
  nimbra::host::Engine::State* state = nullptr;
  NimbraRegistrarDestructionCallback on_destroy = nullptr;
};

struct NimbraMessenger {
  nimbra::host::Engine::State* state = nullptr;
};

struct NimbraTextureRegistrar {
  nimbra::host::Engine::State* state = nullptr;
};

struct NimbraMessageResponseHandle {
  nimbra::host::BinaryReply reply;  // posts the bytes to the UI thread
};

namespace nimbra::host {

// Shared between the map and running copies, so it outlives its removal from texture_entries.
struct TextureEntry {
  NimbraPixelBufferTextureConfig config{};
  // True while a frame notice is queued on the UI thread.
  std::atomic<bool> notice_pending{false};
  std::mutex mutex;  // guards the fields below
  int copies_in_progress = 0;
  bool removed = false;
  NimbraTaskCallback on_removed = nullptr;
  void* on_removed_data = nullptr;
};

// Must be owned by a shared_ptr, as shared_from_this is used to keep it alive in queued tasks.
struct Engine::State : std::enable_shared_from_this<Engine::State> {
  explicit State(UiDispatcher* dispatcher) : ui(dispatcher) {
    messenger.state = this;
    textures.state = this;
  }

  // Posts to the UI thread unless the engine is gone.
  void PostUi(std::function<void()> task) {
    // The mutex is held during Post, so the dispatcher must queue the task: run inline, a task
    // that posts again would lock ui_mutex twice.
    std::lock_guard lock(ui_mutex);
    if (ui) ui->Post(std::move(task));
  }

  std::mutex ui_mutex;
  UiDispatcher* ui;
  std::atomic<bool> shutting_down{false};
  TaskRunner platform;

  NimbraMessenger messenger;
  NimbraTextureRegistrar textures;

  std::mutex registrars_mutex;
  std::vector<std::unique_ptr<NimbraPluginRegistrar>> registrars;

  struct PluginHandler {
    NimbraMessageCallback callback = nullptr;
    void* user_data = nullptr;
  };
  std::mutex handlers_mutex;
  // Entries borrow user_data; the plug-in keeps it alive while registered.
  std::map<std::string, PluginHandler> plugin_handlers;
  std::map<std::string, std::shared_ptr<BinaryMessageHandler>> client_handlers;

  std::mutex textures_mutex;
  std::map<int64_t, std::shared_ptr<TextureEntry>> texture_entries;
  // Ids count up from 1, so they cannot be mistaken for the -1 that reports a refused
  // registration.
  int64_t next_texture_id = 1;
  std::shared_ptr<std::function<void(int64_t)>> frame_handler;

  std::unique_ptr<BinaryMessenger> client_messenger;
};

}  // namespace nimbra::host
