// The plug-in side of the host layer in C++, over the flat C interface: a messenger for method
// and event channels, the texture registrar, the platform thread, and ownership of plug-in objects.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nimbra_host/binary_messenger.h"
#include "nimbra_host/plugin_api.h"

namespace nimbra::host {

class PluginMessenger : public BinaryMessenger {
 public:
  explicit PluginMessenger(NimbraMessengerRef messenger) : messenger_(messenger) {}
  ~PluginMessenger() override;
  // Use on the platform thread.
  void Send(const std::string& channel, const uint8_t* message, size_t message_size,
            BinaryReply reply = nullptr) const override;
  void SetMessageHandler(const std::string& channel, BinaryMessageHandler handler) override;

 private:
  NimbraMessengerRef messenger_;
  std::map<std::string, std::unique_ptr<BinaryMessageHandler>> handlers_;
};

// A texture whose pixels the plug-in keeps; the host asks for them through the copy function.
class PixelBufferTexture {
 public:
  using CopyFn = std::function<const NimbraPixelBuffer*(size_t width, size_t height)>;
  explicit PixelBufferTexture(CopyFn copy) : copy_(std::move(copy)) {}
  const NimbraPixelBuffer* CopyPixelBuffer(size_t width, size_t height) const { return copy_(width, height); }

 private:
  CopyFn copy_;
};

class TextureRegistrar {
 public:
  explicit TextureRegistrar(NimbraTextureRegistrarRef registrar) : registrar_(registrar) {}
  // The texture must stay alive until its unregistration has completed. Returns the id, -1 on failure.
  int64_t RegisterTexture(PixelBufferTexture* texture);
  // Any thread.
  bool MarkTextureFrameAvailable(int64_t texture_id);
  // done runs once the host no longer reads the texture (possibly before this returns).
  void UnregisterTexture(int64_t texture_id, std::function<void()> done = nullptr);

 private:
  NimbraTextureRegistrarRef registrar_;
};

// A plug-in object; the registrar owns it and destroys it on the platform thread at shutdown.
class Plugin {
 public:
  virtual ~Plugin() = default;
};

class PluginRegistrar {
 public:
  explicit PluginRegistrar(NimbraPluginRegistrarRef registrar);
  ~PluginRegistrar();  // destroys the plug-ins first, then the messenger
  PluginRegistrar(const PluginRegistrar&) = delete;
  PluginRegistrar& operator=(const PluginRegistrar&) = delete;

  NimbraPluginRegistrarRef registrar() const { return registrar_; }
  BinaryMessenger* messenger() { return &messenger_; }
  TextureRegistrar* texture_registrar() { return &textures_; }
  void AddPlugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }

  // Runs a task on the platform thread; false (task dropped) while the host shuts down.
  bool PostTask(std::function<void()> task);
  bool RunsTasksOnCurrentThread() const;

 private:
  NimbraPluginRegistrarRef registrar_;
  PluginMessenger messenger_;
  TextureRegistrar textures_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
};

// One C++ registrar per flat registrar, destroyed when the host destroys the flat one.
class PluginRegistrarManager {
 public:
  static PluginRegistrarManager& Instance();
  PluginRegistrar* GetRegistrar(NimbraPluginRegistrarRef registrar);

 private:
  static void OnRegistrarDestroyed(NimbraPluginRegistrarRef registrar);
  std::mutex mutex_;
  std::map<NimbraPluginRegistrarRef, std::unique_ptr<PluginRegistrar>> registrars_;
};

}  // namespace nimbra::host
