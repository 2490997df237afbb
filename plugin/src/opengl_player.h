// Per camera: draws I420 pictures through a YUV-to-RGB shader in a hidden GL window of the
// render thread and hands the RGBA pixels to a registered pixel-buffer texture.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "picture_pool.h"
#include "texture_output.h"

struct GLFWwindow;

namespace nimbra {

// Every picture is delivered at this size.
constexpr int kOutputWidth = 1280;
constexpr int kOutputHeight = 720;
constexpr size_t kPixelBufferSize = 14768640;

// Serialises every GLFW call that creates, destroys or polls windows (GLFW is not thread-safe
// there); the shell's glfwInit takes it too.
std::mutex& glfwLock();

// A lock that the host may take in its copy callback and release from its release callback,
// which need not run on the same thread.
class BufferLock {
 public:
  void lock() {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [this] { return !held_; });
    held_ = true;
  }
  void unlock() {
    {
      std::lock_guard<std::mutex> l(m_);
      held_ = false;
    }
    cv_.notify_one();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false;
};

class OpenGLPlayer {
 public:
  OpenGLPlayer() = default;
  ~OpenGLPlayer();
  OpenGLPlayer(const OpenGLPlayer&) = delete;
  OpenGLPlayer& operator=(const OpenGLPlayer&) = delete;

  // Platform thread: registers a new texture with a fresh zeroed pixel buffer. An earlier
  // texture is unregistered, and its buffer freed only once the registrar says it is done.
  void registerTexture(TextureRegistrar* registrar);
  int64_t textureId() const;

  // Render thread.
  int init();
  void renderFrame(const uint8_t* yuv, int width, int height);
  void deInit();
  bool initialized() const { return initialized_; }

  // The pixels of the current texture, for tests: copies under the buffer lock.
  bool copyPixels(uint8_t* out, size_t size);

 private:
  // One registered texture and the buffer it shows; shared with the texture's copy callback
  // and alive until the registrar has released the texture.
  struct Texture {
    int64_t id = -1;
    TextureRegistrar* registrar = nullptr;
    PictureBuffer pixels;  // a mapping of its own: zeroed, and back to the OS when freed
    PixelBufferDesc desc{};
    BufferLock bufferLock;
  };
  std::shared_ptr<Texture> current() const;
  static void releaseTexture(std::shared_ptr<Texture> texture);

  mutable std::mutex textureMutex_;
  std::shared_ptr<Texture> texture_;

  bool initialized_ = false;
  GLFWwindow* window_ = nullptr;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  unsigned vertexArray_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0;
  unsigned planeTextures_[3] = {0, 0, 0};
  unsigned program_ = 0;
  unsigned framebuffer_ = 0, colorBuffer_ = 0;
};

}  // namespace nimbra
