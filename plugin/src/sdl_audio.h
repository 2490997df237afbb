// SDL's audio sub-system, as the audio play threads use it. Every call goes through one
// process-wide lock: several cameras open, feed and close their devices at once, and SDL's
// sub-system set-up and device list are not safe to change from two threads together.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

namespace nimbra::sdl_audio {

// SDL_InitSubSystem(SDL_INIT_AUDIO); counted, so every successful call needs one quit(). The
// quit() that takes the last sub-system down ends SDL as a whole (SDL_Quit): its D-Bus
// connections close, and nothing of SDL is left open. A failed init() leaves nothing up either.
bool init();
void quit();
// Opens the default playback device with exactly this spec (queue mode); 0 when none opened.
SDL_AudioDeviceID open(const SDL_AudioSpec& spec);
void start(SDL_AudioDeviceID device);
// SDL_QueueAudio's result: 0 or a negative error.
int queue(SDL_AudioDeviceID device, const uint8_t* data, uint32_t length);
uint32_t queuedBytes(SDL_AudioDeviceID device);
void close(SDL_AudioDeviceID device);
std::string lastError();
// Frees what SDL keeps for the calling thread (its error text); for threads SDL did not make,
// called once when the thread is done with SDL.
void releaseThread();

}  // namespace nimbra::sdl_audio
