#include "opengl_player.h"

// clang-format off
#include <glad/gl.h>
#include <GLFW/glfw3.h>
// clang-format on

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "media_log.h"

namespace nimbra {

namespace {

const char* kVertexShader = R"(#version 330 core
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec2 aTexCoord;
out vec2 TexCoord;
void main() {
  gl_Position = vec4(aPos, 1.0);
  TexCoord = aTexCoord;
}
)";

// Full-range luma; BT.601-style coefficients.
const char* kFragmentShader = R"(#version 330 core
precision mediump float;
in vec2 TexCoord;
out vec4 FragColor;
uniform sampler2D textureY;
uniform sampler2D textureU;
uniform sampler2D textureV;
void main() {
  mediump float y = texture(textureY, TexCoord).r;
  mediump float u = texture(textureU, TexCoord).r;
  mediump float v = texture(textureV, TexCoord).r;
  mediump float r = y + 1.4022 * v - 0.7011;
  mediump float g = y - 0.3456 * u - 0.7145 * v + 0.53005;
  mediump float b = y + 1.771 * u - 0.8855;
  FragColor = vec4(clamp(r, 0.0, 1.0), clamp(g, 0.0, 1.0), clamp(b, 0.0, 1.0), 1.0);
}
)";

// x, y, z, s, t: the picture's top row (t = 0) at the bottom, so that the read-back, which
// starts at the bottom row, delivers the picture top row first.
const float kQuad[] = {1, 1, 0, 1, 1, 1, -1, 0, 1, 0, -1, -1, 0, 0, 0, -1, 1, 0, 0, 1};
const unsigned kIndices[] = {0, 1, 3, 1, 2, 3};

#define glLog(text) MEDIA_LOG(::nimbra_log::kDebug, kTagGl, text)

int compileShader(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char info[512] = {};
    glGetShaderInfoLog(shader, sizeof info, nullptr, info);
    glLog(std::string(type == GL_VERTEX_SHADER ? "ERROR::SHADER::VERTEX::COMPILATION_FAILED: "
                                               : "ERROR::SHADER::FRAGMENT::COMPILATION_FAILED: ") + info);
    glDeleteShader(shader);
    return -1;
  }
  return static_cast<int>(shader);
}

int linkProgram(int vertex, int fragment) {
  GLuint program = glCreateProgram();
  if (vertex > 0) glAttachShader(program, static_cast<GLuint>(vertex));
  if (fragment > 0) glAttachShader(program, static_cast<GLuint>(fragment));
  glLinkProgram(program);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char info[512] = {};
    glGetProgramInfoLog(program, sizeof info, nullptr, info);
    glLog(std::string("ERROR::SHADER::PROGRAM::LINKING_FAILED: ") + info);
    glDeleteProgram(program);
    return -1;
  }
  return static_cast<int>(program);
}

// The players' program, its shaders dropped once linked; -1 when it does not build (logged).
int buildProgram() {
  const int vertex = compileShader(GL_VERTEX_SHADER, kVertexShader);
  const int fragment = compileShader(GL_FRAGMENT_SHADER, kFragmentShader);
  const int program = linkProgram(vertex, fragment);
  if (vertex > 0) glDeleteShader(static_cast<GLuint>(vertex));
  if (fragment > 0) glDeleteShader(static_cast<GLuint>(fragment));
  return program;
}

// The hidden window's size: it only carries the context.
constexpr int kWindowSize = 16;

void releaseBufferLock(void* context) { static_cast<BufferLock*>(context)->unlock(); }

}  // namespace

std::mutex& glfwLock() {
  static std::mutex lock;
  return lock;
}

OpenGLPlayer::~OpenGLPlayer() {
  releaseCurrentTexture();
  destroy();
}

std::shared_ptr<OpenGLPlayer::Texture> OpenGLPlayer::current() const {
  std::lock_guard<std::mutex> l(textureMutex_);
  return texture_;
}

int64_t OpenGLPlayer::textureId() const {
  auto t = current();
  return t ? t->id : 0;
}

void OpenGLPlayer::releaseTexture(std::shared_ptr<Texture> texture) {
  if (!texture->registrar || texture->id < 0) return;
  TextureRegistrar* registrar = texture->registrar;
  const int64_t id = texture->id;
  // The buffer lives in the completion: freed only after the host stopped reading it.
  registrar->unregisterTexture(id, [keep = std::move(texture)]() mutable { keep.reset(); });
}

void OpenGLPlayer::registerTexture(TextureRegistrar* registrar) {
  auto fresh = std::make_shared<Texture>();
  fresh->registrar = registrar;
  fresh->pixels = PicturePool::create(kPixelBufferSize, 0)->take();
  if (fresh->pixels) {
    fresh->desc.buffer = fresh->pixels.get();
    fresh->desc.width = kOutputWidth;
    fresh->desc.height = kOutputHeight;
    fresh->desc.release_callback = releaseBufferLock;
    fresh->desc.release_context = &fresh->bufferLock;
  }
  if (registrar && fresh->pixels) {
    std::weak_ptr<Texture> weak = fresh;
    fresh->id = registrar->registerTexture([weak](size_t width, size_t height) -> const PixelBufferDesc* {
      auto t = weak.lock();
      if (!t || !t->pixels) return nullptr;
      // The next picture is drawn at the size of the box the view shows it in.
      t->askedWidth = width;
      t->askedHeight = height;
      t->bufferLock.lock();
      return &t->desc;
    });
  }
  std::shared_ptr<Texture> old;
  {
    std::lock_guard<std::mutex> l(textureMutex_);
    old = std::move(texture_);
    texture_ = std::move(fresh);
  }
  if (old) releaseTexture(std::move(old));
}

bool OpenGLPlayer::copyPixels(uint8_t* out, size_t size) {
  auto t = current();
  if (!t || !t->pixels) return false;
  t->bufferLock.lock();
  std::memcpy(out, t->pixels.get(), std::min(size, kPixelBufferSize));
  t->bufferLock.unlock();
  return true;
}

void outputSizeFor(size_t viewWidth, size_t viewHeight, int* width, int* height) {
  *width = kOutputWidth;
  *height = kOutputHeight;
  if (viewWidth == 0 || viewHeight == 0) return;
  // The view's own 16:9 box: its width, or its height when the width would not fit.
  size_t w = viewWidth;
  size_t h = w * 9 / 16;
  if (h > viewHeight) {
    h = viewHeight;
    w = h * 16 / 9;
  }
  if (w == 0 || h == 0 || w >= static_cast<size_t>(kOutputWidth) || h >= static_cast<size_t>(kOutputHeight)) return;
  // Even sizes: whole chroma samples and 4-byte rows either way.
  *width = static_cast<int>(std::max<size_t>(w & ~size_t{1}, 2));
  *height = static_cast<int>(std::max<size_t>(h & ~size_t{1}, 2));
}

int OpenGLPlayer::attach() {
  {
    std::lock_guard<std::mutex> l(gateLock_);
    if (closed_) return -1;
    attaching_ = true;
  }
  int rc = 0;
  if (!window_) {
    rc = init();
  } else {
    std::lock_guard<std::mutex> l(glfwLock());
    glfwMakeContextCurrent(window_);
    initialized_ = true;
  }
  {
    std::lock_guard<std::mutex> l(gateLock_);
    attaching_ = false;
  }
  gateChanged_.notify_all();
  return rc;
}

void OpenGLPlayer::close() {
  std::unique_lock<std::mutex> l(gateLock_);
  closed_ = true;
  gateChanged_.wait(l, [this] { return !attaching_; });
}

void OpenGLPlayer::releaseCurrentTexture() {
  std::shared_ptr<Texture> old;
  {
    std::lock_guard<std::mutex> l(textureMutex_);
    old = std::move(texture_);
  }
  // Never waits for the host: the buffer goes with the unregistration's completion.
  if (old) releaseTexture(std::move(old));
}

void OpenGLPlayer::detach() {
  std::printf("OpenGLPlayer::detach\n");
  releaseCurrentTexture();
  if (window_) {
    // Whatever this run drew is done before the next run's thread takes the context.
    if (initialized_) glFinish();
    std::lock_guard<std::mutex> l(glfwLock());
    glfwMakeContextCurrent(nullptr);
  }
  initialized_ = false;
}

void OpenGLPlayer::destroy() {
  initialized_ = false;
  frameWidth_ = 0;
  frameHeight_ = 0;
  outputWidth_ = outputHeight_ = 0;
  if (window_) {
    std::lock_guard<std::mutex> l(glfwLock());
    if (glfwGetCurrentContext() == window_) glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(window_);
    window_ = nullptr;
  }
  vertexArray_ = vertexBuffer_ = indexBuffer_ = program_ = framebuffer_ = colorBuffer_ = 0;
  planeTextures_[0] = planeTextures_[1] = planeTextures_[2] = 0;
}

void OpenGLPlayer::setOutputSize(int w, int h) {
  if (w == outputWidth_ && h == outputHeight_) return;
  outputWidth_ = w;
  outputHeight_ = h;
  glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) glLog("framebuffer object incomplete");
  glViewport(0, 0, w, h);
}

namespace {

// Under glfwLock: the hints of every player's hidden window and context.
void contextHints() {
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
}

}  // namespace

void loadGlDriver() {
  std::lock_guard<std::mutex> l(glfwLock());
  contextHints();
  GLFWwindow* window = glfwCreateWindow(kWindowSize, kWindowSize, "nimbra driver", nullptr, nullptr);
  if (!window) return;  // the first player says why
  glfwMakeContextCurrent(window);
  // The driver's shader compiler (a JIT in a software driver) sets up state with exit handlers
  // of its own at the first draw: one draw with the players' program, so that they are
  // registered here too.
  if (gladLoadGL(glfwGetProcAddress)) {
    const int program = buildProgram();
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    if (program > 0) glUseProgram(static_cast<GLuint>(program));
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glFinish();
    glUseProgram(0);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vertexArray);
    if (program > 0) glDeleteProgram(static_cast<GLuint>(program));
  }
  glfwMakeContextCurrent(nullptr);
  glfwDestroyWindow(window);
}

int OpenGLPlayer::init() {
  std::printf("OpenGLPlayer::init\n");
  {
    std::lock_guard<std::mutex> l(glfwLock());
    contextHints();
    // Drawing goes into a framebuffer object: the hidden window only carries the context.
    window_ = glfwCreateWindow(kWindowSize, kWindowSize, "nimbra video", nullptr, nullptr);
    if (!window_) {
      const char* description = nullptr;
      const int code = glfwGetError(&description);
      glLog("Failed to open GLFW window. If you have an Intel GPU, they are not 3.3 compatible. "
            "Try the 2.1 version of the tutorials.");
      glLog("glfwCreateWindow error: " + std::to_string(code) + ", " + (description ? description : ""));
      return -1;
    }
    glfwMakeContextCurrent(window_);
  }
  if (!gladLoadGL(glfwGetProcAddress)) {
    glLog("Failed to initialize GLAD");
    std::lock_guard<std::mutex> l(glfwLock());
    glfwDestroyWindow(window_);
    window_ = nullptr;
    return -1;
  }
  const int program = buildProgram();
  program_ = program > 0 ? static_cast<unsigned>(program) : 0;

  glGenVertexArrays(1, &vertexArray_);
  glGenBuffers(1, &vertexBuffer_);
  glGenBuffers(1, &indexBuffer_);
  glBindVertexArray(vertexArray_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices, GL_STATIC_DRAW);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                        reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(1);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);

  glGenTextures(3, planeTextures_);
  for (GLuint t : planeTextures_) {
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  // Drawing goes into a framebuffer object of the output size: a hidden window's own
  // framebuffer need not keep its pixels.
  glGenFramebuffers(1, &framebuffer_);
  glGenRenderbuffers(1, &colorBuffer_);
  setOutputSize(kOutputWidth, kOutputHeight);

  if (program_) {
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "textureY"), 0);
    glUniform1i(glGetUniformLocation(program_, "textureU"), 1);
    glUniform1i(glGetUniformLocation(program_, "textureV"), 2);
  }
  initialized_ = true;
  return 0;
}

void OpenGLPlayer::renderFrame(const uint8_t* yuv, int w, int h) {
  if (!initialized_ || !yuv || w <= 0 || h <= 0) return;
  // The plane textures get their storage only when the picture size changes; every other
  // picture is copied into it (a new storage per picture made the driver allocate three
  // buffers per picture).
  const bool resized = w != frameWidth_ || h != frameHeight_;
  if (resized) {
    frameWidth_ = w;
    frameHeight_ = h;
  }
  auto t = current();
  int outW = kOutputWidth, outH = kOutputHeight;
  if (t) outputSizeFor(t->askedWidth, t->askedHeight, &outW, &outH);
  setOutputSize(outW, outH);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const size_t luma = static_cast<size_t>(w) * h;
  const uint8_t* planes[3] = {yuv, yuv + luma, yuv + luma * 5 / 4};
  for (int i = 0; i < 3; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, planeTextures_[i]);
    const int pw = i == 0 ? w : w / 2;
    const int ph = i == 0 ? h : h / 2;
    if (resized) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, pw, ph, 0, GL_RED, GL_UNSIGNED_BYTE, planes[i]);
    } else {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pw, ph, GL_RED, GL_UNSIGNED_BYTE, planes[i]);
    }
  }
  glUseProgram(program_);
  glBindVertexArray(vertexArray_);
  glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);

  if (t && t->pixels) {
    if (!t->back) t->back = PicturePool::create(kPixelBufferSize, 0)->take();
    if (t->back) {
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, outW, outH, GL_RGBA, GL_UNSIGNED_BYTE, t->back.get());
      t->bufferLock.lock();
      std::swap(t->pixels, t->back);
      t->desc.buffer = t->pixels.get();
      t->desc.width = static_cast<size_t>(outW);
      t->desc.height = static_cast<size_t>(outH);
      t->bufferLock.unlock();
    }
    if (t->registrar && t->id >= 0) t->registrar->markFrameAvailable(t->id);
  }
  // The picture went to the framebuffer object and the texture: the hidden window is neither
  // swapped nor polled (nothing is ever shown in it, and it gets no events that matter).
}

void OpenGLPlayer::deInit() {
  std::printf("OpenGLPlayer::deInit\n");
  releaseCurrentTexture();
  destroy();
}

}  // namespace nimbra
