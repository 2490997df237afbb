/*
 * Carries messages, tasks and texture frames between a client on the UI thread and plug-ins served
 * by the platform runner. Client messages are copied, queued on State::platform and handed to a
 * plug-in's C callback, and the answer returns through PostUi; SendToClient is the mirror path for
 * the flat functions. Handlers and textures live in maps in the shared State, looked up under a
 * mutex and used after it is released. Queued message tasks hold a shared_ptr to State. The
 * destructor refuses new work first, then notifies plug-ins, stops the runner and cuts off the UI.
 */
#include "nimbra_host/engine.h"

#include <cstring>

#include "engine_state.h"

namespace nimbra::host {

namespace {

// Plug-in libraries are never unloaded and their threads may outlive the engine, so the state that
// the flat interface points into is kept once plug-ins have seen it; calls then do nothing.
std::mutex g_retired_mutex;
std::vector<std::shared_ptr<Engine::State>> g_retired;

// State owns this object through client_messenger, so state_ is a raw pointer; a shared_ptr here
// would form a cycle and keep both alive.
class ClientMessenger : public BinaryMessenger {
 public:
  explicit ClientMessenger(Engine::State* state) : state_(state) {}

  void Send(const std::string& channel, const uint8_t* message, size_t size, BinaryReply reply) const override {
    // The caller's buffer need only last for this call: the task works on its own copy.
    std::vector<uint8_t> bytes(message, message + size);
    auto state = state_->shared_from_this();
    // Whichever thread the plug-in answers on, the reply is queued for the UI thread. An empty
    // answer arrives as a null pointer with size 0.
    auto deliver_reply = [state, reply](std::vector<uint8_t> answer) {
      if (!reply) return;
      state->PostUi([reply, answer = std::move(answer)] { reply(answer.empty() ? nullptr : answer.data(), answer.size()); });
    };
    // deliver_reply is copied into the task, not moved, because it is needed again below if the
    // post is refused.
    bool posted = state_->platform.Post([state, channel, bytes = std::move(bytes), deliver_reply] {
      Engine::State::PluginHandler handler;
      {
        // The handler is copied out so the lock is free during the callback, which may itself call
        // NimbraMessengerSetCallback and take the same mutex.
        std::lock_guard lock(state->handlers_mutex);
        auto it = state->plugin_handlers.find(channel);
        if (it != state->plugin_handlers.end()) handler = it->second;
      }
      // With no handler, or during shutdown, the client still gets an empty reply instead of
      // waiting for one that cannot come.
      if (!handler.callback || state->shutting_down) {
        deliver_reply({});
        return;
      }
      // Ownership passes to the plug-in with the message; NimbraMessengerSendResponse deletes the
      // handle after using it.
      auto* handle = new NimbraMessageResponseHandle{
          [deliver_reply](const uint8_t* data, size_t data_size) { deliver_reply({data, data + data_size}); }};
      // The channel and message pointers refer to the task's own captures, so they are valid only
      // until the callback returns. The handle lasts until it is answered.
      NimbraMessengerMessage msg{sizeof(NimbraMessengerMessage), channel.c_str(), bytes.data(), bytes.size(), handle};
      handler.callback(&state->messenger, &msg, handler.user_data);
    });
    if (!posted) deliver_reply({});
  }

  void SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) override {
    std::lock_guard lock(state_->handlers_mutex);
    if (handler)
      state_->client_handlers[channel] = std::make_shared<BinaryMessageHandler>(std::move(handler));
    else
      state_->client_handlers.erase(channel);
  }

 private:
  Engine::State* state_;
};

}  // namespace

Engine::Engine(UiDispatcher* ui) : state_(std::make_shared<State>(ui)) {
  state_->client_messenger = std::make_unique<ClientMessenger>(state_.get());
}

Engine::~Engine() {
  // Set before anything is torn down, so NimbraMessengerSend and NimbraPluginRegistrarPostTask
  // refuse work from here on. NimbraMessengerSetCallback does not test it, so plug-ins can still
  // remove their handlers while being destroyed.
  state_->shutting_down = true;
  state_->platform.PostAndWait([state = state_.get()] {
    std::vector<std::unique_ptr<NimbraPluginRegistrar>> registrars;
    {
      // The list is swapped out so that registrars_mutex is not held during on_destroy, which may
      // call flat functions that lock it.
      std::lock_guard lock(state->registrars_mutex);
      registrars.swap(state->registrars);
    }
    // Last registered goes first, so a plug-in can rely on earlier ones until its own handler has
    // run.
    for (auto it = registrars.rbegin(); it != registrars.rend(); ++it) {
      if ((*it)->on_destroy) (*it)->on_destroy(it->get());
    }
    std::lock_guard lock(state->registrars_mutex);
    state->registrars = std::move(registrars);  // handles stay valid for stray plug-in threads
  });
  state_->platform.Stop();
  {
    // Taking ui_mutex waits for a PostUi call already in progress; after this block the state
    // never touches the dispatcher again.
    std::lock_guard lock(state_->ui_mutex);
    state_->ui = nullptr;
  }
  bool seen_by_plugins;
  {
    std::lock_guard lock(state_->registrars_mutex);
    seen_by_plugins = !state_->registrars.empty();
  }
  // An engine that never registered a plug-in is not retired, so its state goes with the last
  // shared_ptr to it.
  if (seen_by_plugins) {
    std::lock_guard lock(g_retired_mutex);
    g_retired.push_back(state_);
  }
}

BinaryMessenger* Engine::messenger() { return state_->client_messenger.get(); }

void Engine::RegisterPlugin(NimbraPluginRegisterFunction register_function) {
  auto registrar = std::make_unique<NimbraPluginRegistrar>();
  registrar->state = state_.get();
  // The vector may move its unique_ptrs as it grows, but the registrar itself stays at this
  // address, so plug-ins can keep the pointer.
  NimbraPluginRegistrar* raw = registrar.get();
  {
    std::lock_guard lock(state_->registrars_mutex);
    state_->registrars.push_back(std::move(registrar));
  }
  state_->platform.PostAndWait([register_function, raw] { register_function(raw); });
}

void Engine::SetFrameAvailableHandler(std::function<void(int64_t)> handler) {
  std::lock_guard lock(state_->textures_mutex);
  // Shared ownership lets a queued notice keep the handler it was posted with, even if this call
  // replaces it first.
  state_->frame_handler = handler ? std::make_shared<std::function<void(int64_t)>>(std::move(handler)) : nullptr;
}

// Asks the plug-in for pixels on the calling thread and passes them to sink. No lock is held
// around either callback; copies_in_progress is what tells UnregisterTexture that the plug-in's
// data is still in use. Returns false for an unknown or removed texture, or when no usable buffer
// comes back.
bool Engine::CopyTexture(int64_t texture_id, size_t width, size_t height,
                         const std::function<void(const uint8_t*, size_t, size_t)>& sink) {
  std::shared_ptr<TextureEntry> entry;
  {
    std::lock_guard lock(state_->textures_mutex);
    auto it = state_->texture_entries.find(texture_id);
    if (it == state_->texture_entries.end()) return false;
    entry = it->second;
  }
  {
    std::lock_guard lock(entry->mutex);
    // An unregistration can slip in between the map lookup and this lock, so the flag is tested
    // under the same mutex that guards the count.
    if (entry->removed) return false;
    ++entry->copies_in_progress;
  }
  bool copied = false;
  const NimbraPixelBuffer* buffer = entry->config.callback(width, height, entry->config.user_data);
  if (buffer) {
    if (buffer->buffer && buffer->width > 0 && buffer->height > 0) {
      sink(buffer->buffer, buffer->width, buffer->height);
      copied = true;
    }
    // Release comes after sink has returned, since sink reads the plug-in's pixels directly. It
    // also runs for a buffer rejected as empty.
    if (buffer->release_callback) buffer->release_callback(buffer->release_context);
  }
  NimbraTaskCallback finished = nullptr;
  void* finished_data = nullptr;
  {
    std::lock_guard lock(entry->mutex);
    // The last copy out completes a pending unregistration. With two copies running the count goes
    // 2, 1, 0, and only the step to 0 picks up on_removed.
    if (--entry->copies_in_progress == 0 && entry->removed) {
      std::swap(finished, entry->on_removed);
      std::swap(finished_data, entry->on_removed_data);
    }
  }
  // Called outside entry->mutex, because the plug-in may free its texture or call back into the
  // registrar here.
  if (finished) finished(finished_data);
  return copied;
}

bool Engine::PostPlatformTask(std::function<void()> task) { return state_->platform.Post(std::move(task)); }

void Engine::FlushPlatformThread() {
  // The empty task is only a marker to wait for on the platform runner.
  state_->platform.PostAndWait([] {});
}

}  // namespace nimbra::host

// ---- The flat C interface ----------------------------------------------------------------------

using nimbra::host::Engine;
using nimbra::host::TextureEntry;

extern "C" {

NimbraMessengerRef NimbraPluginRegistrarGetMessenger(NimbraPluginRegistrarRef registrar) {
  // The returned pointer refers to a member of State, so the caller must not free it.
  return registrar ? &registrar->state->messenger : nullptr;
}

NimbraTextureRegistrarRef NimbraPluginRegistrarGetTextureRegistrar(NimbraPluginRegistrarRef registrar) {
  return registrar ? &registrar->state->textures : nullptr;
}

void NimbraPluginRegistrarSetDestructionHandler(NimbraPluginRegistrarRef registrar,
                                                NimbraRegistrarDestructionCallback callback) {
  if (!registrar) return;
  // The destructor reads on_destroy without this lock, after it has taken the list out on the
  // platform thread.
  std::lock_guard lock(registrar->state->registrars_mutex);
  registrar->on_destroy = callback;
}

bool NimbraPluginRegistrarPostTask(NimbraPluginRegistrarRef registrar, NimbraTaskCallback task, void* user_data) {
  // On false the task will not run, so user_data still belongs to the caller.
  if (!registrar || !task || registrar->state->shutting_down) return false;
  return registrar->state->platform.Post([task, user_data] { task(user_data); });
}

bool NimbraPluginRegistrarRunsTasksOnCurrentThread(NimbraPluginRegistrarRef registrar) {
  return registrar && registrar->state->platform.RunsTasksOnCurrentThread();
}

static bool SendToClient(NimbraMessengerRef messenger, const char* channel, const uint8_t* message, size_t size,
                         NimbraBinaryReply reply, void* user_data) {
  // A null message is accepted only with size 0, which is how an empty message is sent.
  if (!messenger || !channel || (size > 0 && !message)) return false;
  Engine::State* state = messenger->state;
  if (state->shutting_down) return false;
  auto shared = state->shared_from_this();
  std::string name(channel);
  std::vector<uint8_t> bytes(message, message + size);
  // The client's answer goes back to the plug-in on the platform thread.
  auto answer = [shared, reply, user_data](std::vector<uint8_t> data) {
    if (!reply) return;
    shared->platform.Post([reply, user_data, data = std::move(data)] {
      reply(data.empty() ? nullptr : data.data(), data.size(), user_data);
    });
  };
  // The lookup happens when the task runs on the UI thread, so a handler set after the send but
  // before delivery still receives the message.
  state->PostUi([shared, name = std::move(name), bytes = std::move(bytes), answer] {
    std::shared_ptr<nimbra::host::BinaryMessageHandler> handler;
    {
      // Copying the shared_ptr keeps the handler alive even if it replaces or removes itself while
      // running.
      std::lock_guard lock(shared->handlers_mutex);
      auto it = shared->client_handlers.find(name);
      if (it != shared->client_handlers.end()) handler = it->second;
    }
    if (!handler) {
      answer({});
      return;
    }
    (*handler)(bytes.empty() ? nullptr : bytes.data(), bytes.size(),
               [answer](const uint8_t* data, size_t data_size) { answer({data, data + data_size}); });
  });
  // True means the message was accepted for posting, not that a client handler has seen it.
  return true;
}

bool NimbraMessengerSend(NimbraMessengerRef messenger, const char* channel, const uint8_t* message,
                         size_t message_size) {
  return SendToClient(messenger, channel, message, message_size, nullptr, nullptr);
}

bool NimbraMessengerSendWithReply(NimbraMessengerRef messenger, const char* channel, const uint8_t* message,
                                  size_t message_size, NimbraBinaryReply reply, void* user_data) {
  return SendToClient(messenger, channel, message, message_size, reply, user_data);
}

bool NimbraMessengerSendResponse(NimbraMessengerRef messenger, const NimbraMessageResponseHandle* handle,
                                 const uint8_t* data, size_t data_size) {
  if (!messenger || !handle || (data_size > 0 && !data)) return false;
  handle->reply(data, data_size);
  // A handle is good for one answer: it must not be used again after this call returns true. When
  // arguments are refused it is not freed.
  delete handle;
  return true;
}

void NimbraMessengerSetCallback(NimbraMessengerRef messenger, const char* channel, NimbraMessageCallback callback,
                                void* user_data) {
  if (!messenger || !channel) return;
  Engine::State* state = messenger->state;
  std::lock_guard lock(state->handlers_mutex);
  if (callback)
    state->plugin_handlers[channel] = {callback, user_data};
  else
    state->plugin_handlers.erase(channel);
}

int64_t NimbraTextureRegistrarRegisterPixelBufferTexture(NimbraTextureRegistrarRef texture_registrar,
                                                         const NimbraPixelBufferTextureConfig* config) {
  if (!texture_registrar || !config || !config->callback) return -1;
  Engine::State* state = texture_registrar->state;
  auto entry = std::make_shared<TextureEntry>();
  // The config is copied, so the caller's struct may be temporary, but what its user_data points
  // to must last until unregistration completes.
  entry->config = *config;
  std::lock_guard lock(state->textures_mutex);
  int64_t id = state->next_texture_id++;
  state->texture_entries.emplace(id, std::move(entry));
  return id;
}

bool NimbraTextureRegistrarMarkFrameAvailable(NimbraTextureRegistrarRef texture_registrar, int64_t texture_id) {
  if (!texture_registrar) return false;
  Engine::State* state = texture_registrar->state;
  std::shared_ptr<TextureEntry> entry;
  std::shared_ptr<std::function<void(int64_t)>> handler;
  {
    // The entry and the handler are taken under one lock, then used without it.
    std::lock_guard lock(state->textures_mutex);
    auto it = state->texture_entries.find(texture_id);
    if (it == state->texture_entries.end()) return false;
    entry = it->second;
    handler = state->frame_handler;
  }
  // One notice per burst: a renderer faster than the UI does not flood the UI queue.
  if (handler && !entry->notice_pending.exchange(true)) {
    state->PostUi([entry, handler, texture_id] {
      // Cleared before the handler runs, so a frame marked during the handler queues a fresh
      // notice instead of being lost.
      entry->notice_pending = false;
      (*handler)(texture_id);
    });
  }
  return true;
}

// Removes the texture from the map, then calls callback once no counted copy is using it. That is
// either at once on this thread, or later on the thread that finishes the last copy. An unknown id
// or null registrar also gets its callback at once, so user_data can be released.
void NimbraTextureRegistrarUnregisterTexture(NimbraTextureRegistrarRef texture_registrar, int64_t texture_id,
                                             NimbraTaskCallback callback, void* user_data) {
  std::shared_ptr<TextureEntry> entry;
  if (texture_registrar) {
    Engine::State* state = texture_registrar->state;
    std::lock_guard lock(state->textures_mutex);
    auto it = state->texture_entries.find(texture_id);
    if (it != state->texture_entries.end()) {
      entry = std::move(it->second);
      state->texture_entries.erase(it);
    }
  }
  if (entry) {
    std::lock_guard lock(entry->mutex);
    // Stops a CopyTexture call that already found the entry from starting on it.
    entry->removed = true;
    if (entry->copies_in_progress > 0) {
      // The copy that is running finishes the unregistration.
      entry->on_removed = callback;
      entry->on_removed_data = user_data;
      return;
    }
  }
  if (callback) callback(user_data);
}

}  // extern "C"
