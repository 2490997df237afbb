/*
 * Wraps the flat C interface in C++ classes for use inside a plug-in. Callables cross the C
 * boundary as a void* together with a small function that casts it back: one-shot callables are
 * heap objects freed by the function that runs them, while message handlers stay owned by
 * PluginMessenger. PluginRegistrarManager keeps one PluginRegistrar per host handle and destroys
 * it when the host reports the handle's destruction.
 */
#include "nimbra_host/plugin_registrar.h"

namespace nimbra::host {

namespace {

void HandleMessage(NimbraMessengerRef messenger, const NimbraMessengerMessage* message, void* user_data) {
  auto* handler = static_cast<BinaryMessageHandler*>(user_data);
  const NimbraMessageResponseHandle* handle = message->response_handle;
  (*handler)(message->message, message->message_size, [messenger, handle](const uint8_t* reply, size_t size) {
    // This call frees the handle, so the handler must invoke its reply only once.
    NimbraMessengerSendResponse(messenger, handle, reply, size);
  });
}

void HandleReply(const uint8_t* data, size_t size, void* user_data) {
  // Takes back the object that Send released, so it is freed even if the reply throws.
  std::unique_ptr<BinaryReply> reply(static_cast<BinaryReply*>(user_data));
  (*reply)(data, size);
}

void RunTask(void* user_data) {
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(user_data));
  (*task)();
}

// The texture is borrowed, not owned: it must stay alive until UnregisterTexture reports done.
const NimbraPixelBuffer* CopyTexture(size_t width, size_t height, void* user_data) {
  return static_cast<const PixelBufferTexture*>(user_data)->CopyPixelBuffer(width, height);
}

}  // namespace

PluginMessenger::~PluginMessenger() {
  // The host holds raw pointers to the handlers, so the callbacks are removed before handlers_ is
  // destroyed.
  for (const auto& [channel, handler] : handlers_) NimbraMessengerSetCallback(messenger_, channel.c_str(), nullptr, nullptr);
}

void PluginMessenger::Send(const std::string& channel, const uint8_t* message, size_t message_size,
                           BinaryReply reply) const {
  if (!reply) {
    NimbraMessengerSend(messenger_, channel.c_str(), message, message_size);
    return;
  }
  auto* held = new BinaryReply(std::move(reply));
  if (!NimbraMessengerSendWithReply(messenger_, channel.c_str(), message, message_size, HandleReply, held)) {
    // A false return means HandleReply will not be called, so the reply is reclaimed here and
    // answered as empty.
    std::unique_ptr<BinaryReply> dropped(held);
    (*dropped)(nullptr, 0);
  }
}

void PluginMessenger::SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) {
  if (!handler) {
    NimbraMessengerSetCallback(messenger_, channel.c_str(), nullptr, nullptr);
    handlers_.erase(channel);
    return;
  }
  auto held = std::make_unique<BinaryMessageHandler>(std::move(handler));
  // The host is pointed at the new handler before the assignment below destroys the old one.
  NimbraMessengerSetCallback(messenger_, channel.c_str(), HandleMessage, held.get());
  handlers_[channel] = std::move(held);
}

int64_t TextureRegistrar::RegisterTexture(PixelBufferTexture* texture) {
  // A local config is enough, because the host copies it during registration.
  NimbraPixelBufferTextureConfig config{CopyTexture, texture};
  return NimbraTextureRegistrarRegisterPixelBufferTexture(registrar_, &config);
}

bool TextureRegistrar::MarkTextureFrameAvailable(int64_t texture_id) {
  return NimbraTextureRegistrarMarkFrameAvailable(registrar_, texture_id);
}

void TextureRegistrar::UnregisterTexture(int64_t texture_id, std::function<void()> done) {
  if (!done) {
    NimbraTextureRegistrarUnregisterTexture(registrar_, texture_id, nullptr, nullptr);
    return;
  }
  // RunTask deletes the function after running it, whether the host calls it at once or after a
  // last copy.
  NimbraTextureRegistrarUnregisterTexture(registrar_, texture_id, RunTask, new std::function<void()>(std::move(done)));
}

PluginRegistrar::PluginRegistrar(NimbraPluginRegistrarRef registrar)
    : registrar_(registrar),
      messenger_(NimbraPluginRegistrarGetMessenger(registrar)),
      textures_(NimbraPluginRegistrarGetTextureRegistrar(registrar)) {}

// Plug-ins are destroyed newest first, while messenger_ and textures_ still exist for their
// destructors to use.
PluginRegistrar::~PluginRegistrar() {
  while (!plugins_.empty()) plugins_.pop_back();
}

bool PluginRegistrar::PostTask(std::function<void()> task) {
  auto* held = new std::function<void()>(std::move(task));
  if (NimbraPluginRegistrarPostTask(registrar_, RunTask, held)) return true;
  // The host refused the task and will not call RunTask, so ownership is still here.
  delete held;
  return false;
}

bool PluginRegistrar::RunsTasksOnCurrentThread() const {
  return NimbraPluginRegistrarRunsTasksOnCurrentThread(registrar_);
}

PluginRegistrarManager& PluginRegistrarManager::Instance() {
  static PluginRegistrarManager* manager = new PluginRegistrarManager();  // lives as long as the library
  return *manager;
}

PluginRegistrar* PluginRegistrarManager::GetRegistrar(NimbraPluginRegistrarRef registrar) {
  std::lock_guard lock(mutex_);
  auto& slot = registrars_[registrar];
  // The first request for a handle creates the wrapper and asks to be told of its destruction;
  // later ones return the same object.
  if (!slot) {
    slot = std::make_unique<PluginRegistrar>(registrar);
    NimbraPluginRegistrarSetDestructionHandler(registrar, OnRegistrarDestroyed);
  }
  return slot.get();
}

void PluginRegistrarManager::OnRegistrarDestroyed(NimbraPluginRegistrarRef registrar) {
  auto& self = Instance();
  // Declared outside the locked block so that plug-in destructors run with the mutex free; one
  // that called GetRegistrar would otherwise deadlock.
  std::unique_ptr<PluginRegistrar> doomed;
  {
    std::lock_guard lock(self.mutex_);
    auto it = self.registrars_.find(registrar);
    if (it == self.registrars_.end()) return;
    doomed = std::move(it->second);
    self.registrars_.erase(it);
  }
}

}  // namespace nimbra::host
