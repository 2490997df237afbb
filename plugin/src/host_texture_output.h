// The GL players' textures on the host's texture registrar.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "nimbra_host/plugin_registrar.h"
#include "texture_output.h"

namespace nimbra {

class HostTextureOutput : public TextureRegistrar {
 public:
  // host is not owned and must outlive this object.
  explicit HostTextureOutput(host::TextureRegistrar* host) : host_(host) {}

  int64_t registerTexture(std::function<const PixelBufferDesc*(size_t, size_t)> copyPixels) override;
  void markFrameAvailable(int64_t id) override;
  void unregisterTexture(int64_t id, std::function<void()> done) override;

 private:
  host::TextureRegistrar* host_;
  std::mutex mutex_;
  // The host reads a texture object until its unregistration completes.
  std::map<int64_t, std::shared_ptr<host::PixelBufferTexture>> textures_;
};

}  // namespace nimbra
