#include "sdl_audio.h"

#include <mutex>

namespace nimbra::sdl_audio {

namespace {

std::mutex& sdlLock() {
  static std::mutex lock;
  return lock;
}

// Why the calling thread's last init() failed: SDL's own error text does not outlive SDL_Quit.
thread_local std::string initFailure;

// SDL_InitSubSystem sets up more than the sub-system it is asked for: its connections to the
// D-Bus session and system buses, and its hints and per-thread state. SDL_QuitSubSystem takes
// only the sub-system down; the rest goes in SDL_Quit alone. The plug-in is SDL's only user in
// the process, so once no sub-system is up, the last one out quits SDL as a whole and nothing of
// it stays open. The D-Bus library itself is not shut down (SDL does that only when
// SDL_HINT_SHUTDOWN_DBUS_ON_QUIT asks): a host may use it for its own connections. Called with
// the lock held.
void quitWhenUnused() {
  if (SDL_WasInit(0) == 0) SDL_Quit();
}

}  // namespace

bool init() {
  std::lock_guard<std::mutex> lock(sdlLock());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    initFailure.clear();
    return true;
  }
  initFailure = SDL_GetError();
  quitWhenUnused();
  return false;
}

void quit() {
  std::lock_guard<std::mutex> lock(sdlLock());
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  quitWhenUnused();
}

SDL_AudioDeviceID open(const SDL_AudioSpec& spec) {
  std::lock_guard<std::mutex> lock(sdlLock());
  SDL_AudioSpec obtained{};
  return SDL_OpenAudioDevice(nullptr, 0, &spec, &obtained, 0);
}

void start(SDL_AudioDeviceID device) {
  std::lock_guard<std::mutex> lock(sdlLock());
  SDL_PauseAudioDevice(device, 0);
}

int queue(SDL_AudioDeviceID device, const uint8_t* data, uint32_t length) {
  std::lock_guard<std::mutex> lock(sdlLock());
  return SDL_QueueAudio(device, data, length);
}

uint32_t queuedBytes(SDL_AudioDeviceID device) {
  std::lock_guard<std::mutex> lock(sdlLock());
  return SDL_GetQueuedAudioSize(device);
}

void close(SDL_AudioDeviceID device) {
  std::lock_guard<std::mutex> lock(sdlLock());
  SDL_CloseAudioDevice(device);
}

std::string lastError() {
  std::lock_guard<std::mutex> lock(sdlLock());
  const char* text = SDL_GetError();
  return text && *text ? text : initFailure;
}

void releaseThread() { SDL_TLSCleanup(); }

}  // namespace nimbra::sdl_audio
