// What the GL player needs of the host's texture registrar.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "nimbra_host/plugin_api.h"

namespace nimbra {

// The pixels a texture shows: RGBA, top row first; the host calls release_callback once it has
// copied them.
using PixelBufferDesc = NimbraPixelBuffer;

class TextureRegistrar {
 public:
  virtual ~TextureRegistrar() = default;
  // Registers a pixel-buffer texture whose pixels the host fetches with copyPixels (on any of
  // its threads); returns its id, or a negative value on failure.
  virtual int64_t registerTexture(std::function<const PixelBufferDesc*(size_t w, size_t h)> copyPixels) = 0;
  virtual void markFrameAvailable(int64_t id) = 0;
  // Unregisters; done runs once the host will fetch no more pixels of the texture (possibly on
  // another thread, possibly before this returns).
  virtual void unregisterTexture(int64_t id, std::function<void()> done) = 0;
};

}  // namespace nimbra
