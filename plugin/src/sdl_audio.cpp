#include "sdl_audio.h"

#include <mutex>

namespace nimbra::sdl_audio {

namespace {

std::mutex& sdlLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

bool init() {
  std::lock_guard<std::mutex> lock(sdlLock());
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void quit() {
  std::lock_guard<std::mutex> lock(sdlLock());
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
  return text ? text : "";
}

void releaseThread() { SDL_TLSCleanup(); }

}  // namespace nimbra::sdl_audio
