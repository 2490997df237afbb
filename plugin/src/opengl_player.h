// Per camera: draws I420 pictures through a YUV-to-RGB shader in a hidden GL window of the
// render thread and hands the RGBA pixels to a registered pixel-buffer texture.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "picture_pool.h"
#include "texture_output.h"

struct GLFWwindow;

namespace nimbra {

// Pictures are delivered at most at this size: at the size of the 16:9 box the view shows them
// in when it is smaller (the view asks for its size when it copies), else at this size.
constexpr int kOutputWidth = 1280;
constexpr int kOutputHeight = 720;
constexpr size_t kPixelBufferSize = 14768640;

// The output size for a view of the given size: the 16:9 box the view draws in, at most the
// output size; a view that names no size (0) gets the full output size.
void outputSizeFor(size_t viewWidth, size_t viewHeight, int* width, int* height);

// Serialises every GLFW call that creates, destroys or polls windows (GLFW is not thread-safe
// there); the shell's glfwInit takes it too.
std::mutex& glfwLock();
// After glfwInit, before the exit handler that ends the camera threads is registered: loads the
// GL driver and starts its shader compiler (a hidden window made, one draw, dropped), so that the
// driver's own exit handlers, the compiler's included, are registered first and run last.
// Started later by a render thread, an exit that began meanwhile could tear the driver down
// under that thread.
void loadGlDriver();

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

  // Render thread. init makes the window, its context and the GL objects and makes the context
  // current; deInit releases the texture and destroys all of it.
  int init();
  void renderFrame(const uint8_t* yuv, int width, int height);
  void deInit();
  bool initialized() const { return initialized_; }

  // A camera keeps its player for its whole life: each run's render thread attaches (the first
  // one makes the player, later ones make its context current on themselves) and detaches at its
  // end (the run's texture released, the context free for the next run's thread). Result as init.
  // Refused (-1) once close() was called.
  int attach();
  void detach();
  // Any thread, when the process ends: no render thread makes or takes a context from now on,
  // and one being made is waited for (a context made during the exit would load and start the
  // driver's parts after their exit handlers were set up).
  void close();
  // Any thread, while no render thread is attached: destroys the window and its GL objects.
  void destroy();

  // The pixels of the current texture, for tests: copies under the buffer lock.
  bool copyPixels(uint8_t* out, size_t size);

 private:
  // One registered texture and the buffer it shows; shared with the texture's copy callback
  // and alive until the registrar has released the texture.
  // The render thread reads back into `back` and swaps it with `pixels` under the buffer lock,
  // so a copy by the host never waits for a read-back, nor a read-back for a copy.
  struct Texture {
    int64_t id = -1;
    TextureRegistrar* registrar = nullptr;
    PictureBuffer pixels;  // a mapping of its own: zeroed, and back to the OS when freed
    PictureBuffer back;    // the render thread's, made at the first picture
    PixelBufferDesc desc{};
    BufferLock bufferLock;
    // The size the host last asked for (0: none named).
    std::atomic<size_t> askedWidth{0}, askedHeight{0};
  };
  std::shared_ptr<Texture> current() const;
  static void releaseTexture(std::shared_ptr<Texture> texture);

  mutable std::mutex textureMutex_;
  std::shared_ptr<Texture> texture_;

  // attach against close: closed_ and attaching_ under gateLock_.
  std::mutex gateLock_;
  std::condition_variable gateChanged_;
  bool closed_ = false;
  bool attaching_ = false;

  bool initialized_ = false;
  GLFWwindow* window_ = nullptr;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  unsigned vertexArray_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0;
  unsigned planeTextures_[3] = {0, 0, 0};
  unsigned program_ = 0;
  unsigned framebuffer_ = 0, colorBuffer_ = 0;
  int outputWidth_ = 0, outputHeight_ = 0;  // the framebuffer's size
  // Resizes the framebuffer (render thread, context current).
  void setOutputSize(int width, int height);
  void releaseCurrentTexture();
};

}  // namespace nimbra
