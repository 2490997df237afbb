/*
 * Wraps a pixel callback in a texture object that the host reads through a raw pointer. The map
 * owns that object while it is registered; unregistering moves ownership into the host's
 * completion callback. The mutex guards the map alone and is not held during calls to the host.
 */
#include "host_texture_output.h"

namespace nimbra {

int64_t HostTextureOutput::registerTexture(std::function<const PixelBufferDesc*(size_t, size_t)> copyPixels) {
  auto texture = std::make_shared<host::PixelBufferTexture>(std::move(copyPixels));
  const int64_t id = host_->RegisterTexture(texture.get());
  // A negative id means failure: nothing is stored and the texture object is freed.
  if (id < 0) return id;
  std::lock_guard<std::mutex> lock(mutex_);
  textures_[id] = std::move(texture);
  return id;
}

void HostTextureOutput::markFrameAvailable(int64_t id) { host_->MarkTextureFrameAvailable(id); }

void HostTextureOutput::unregisterTexture(int64_t id, std::function<void()> done) {
  std::shared_ptr<host::PixelBufferTexture> texture;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = textures_.find(id);
    if (it != textures_.end()) {
      texture = std::move(it->second);
      textures_.erase(it);
    }
  }
  // The texture object and the caller's buffer go only once the host has stopped reading them.
  host_->UnregisterTexture(id, [texture = std::move(texture), done = std::move(done)]() mutable {
    texture.reset();
    if (done) done();
  });
}

}  // namespace nimbra
