/*
 * The flat C interface between the host program and a native plug-in.
 *
 * A plug-in library exports one registration function that the host calls once, on its platform
 * thread, with a registrar. Through the registrar the plug-in reaches
 *   - the messenger: binary messages on named channels to and from the client application,
 *   - the texture registrar: pixel-buffer textures that the client's texture views show,
 *   - the platform thread: a task queue, because channels may only be used from that thread.
 *
 * Threads: message handlers and plug-in destruction run on the platform thread. Sends on the
 * messenger belong on the platform thread as well (post a task from other threads); responses may
 * be given from any thread. Texture calls may be made from any thread.
 *
 * Everything handed to a callback (message bytes, channel names) is valid only during the call.
 */
#ifndef NIMBRA_HOST_PLUGIN_API_H
#define NIMBRA_HOST_PLUGIN_API_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(NIMBRA_HOST_BUILDING)
#define NIMBRA_HOST_API __attribute__((visibility("default")))
#else
#define NIMBRA_HOST_API
#endif

/* Marks a plug-in's registration function for export from a library built with hidden visibility. */
#define NIMBRA_PLUGIN_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NimbraPluginRegistrar* NimbraPluginRegistrarRef;
typedef struct NimbraMessenger* NimbraMessengerRef;
typedef struct NimbraTextureRegistrar* NimbraTextureRegistrarRef;
typedef struct NimbraMessageResponseHandle NimbraMessageResponseHandle;

/* The function a plug-in exports; the host resolves it by name. */
typedef void (*NimbraPluginRegisterFunction)(NimbraPluginRegistrarRef registrar);

typedef void (*NimbraTaskCallback)(void* user_data);

/* ---- Registrar ------------------------------------------------------------------------------ */

NIMBRA_HOST_API NimbraMessengerRef NimbraPluginRegistrarGetMessenger(NimbraPluginRegistrarRef registrar);

NIMBRA_HOST_API NimbraTextureRegistrarRef
NimbraPluginRegistrarGetTextureRegistrar(NimbraPluginRegistrarRef registrar);

/* Called on the platform thread when the host shuts down; the registrar, its messenger and texture
 * registrar are gone once it returns. One handler per registrar; a later call replaces it. */
typedef void (*NimbraRegistrarDestructionCallback)(NimbraPluginRegistrarRef registrar);
NIMBRA_HOST_API void NimbraPluginRegistrarSetDestructionHandler(NimbraPluginRegistrarRef registrar,
                                                                NimbraRegistrarDestructionCallback callback);

/* Runs task(user_data) on the platform thread, after every task posted before it. Callable from
 * any thread. Returns false (and does not run the task) once the host is shutting down. */
NIMBRA_HOST_API bool NimbraPluginRegistrarPostTask(NimbraPluginRegistrarRef registrar, NimbraTaskCallback task,
                                                   void* user_data);

/* True when called on the platform thread. */
NIMBRA_HOST_API bool NimbraPluginRegistrarRunsTasksOnCurrentThread(NimbraPluginRegistrarRef registrar);

/* ---- Messenger ------------------------------------------------------------------------------ */

typedef struct {
  size_t struct_size;
  const char* channel;
  const uint8_t* message;
  size_t message_size;
  /* Answer exactly once with NimbraMessengerSendResponse; the handle is freed by that call. */
  const NimbraMessageResponseHandle* response_handle;
} NimbraMessengerMessage;

typedef void (*NimbraMessageCallback)(NimbraMessengerRef messenger, const NimbraMessengerMessage* message,
                                      void* user_data);

/* A reply to a message the plug-in sent. An empty reply (size 0) means nobody handled it. */
typedef void (*NimbraBinaryReply)(const uint8_t* data, size_t data_size, void* user_data);

/* Sends a message to the client application's handler of the channel. */
NIMBRA_HOST_API bool NimbraMessengerSend(NimbraMessengerRef messenger, const char* channel, const uint8_t* message,
                                         size_t message_size);

/* As above; reply runs once on the platform thread with the client's answer (empty when nobody
 * handled the message). */
NIMBRA_HOST_API bool NimbraMessengerSendWithReply(NimbraMessengerRef messenger, const char* channel,
                                                  const uint8_t* message, size_t message_size,
                                                  NimbraBinaryReply reply, void* user_data);

/* Answers a message the plug-in received. Callable from any thread, once per handle. An empty
 * response means "not handled". */
NIMBRA_HOST_API bool NimbraMessengerSendResponse(NimbraMessengerRef messenger,
                                                 const NimbraMessageResponseHandle* handle, const uint8_t* data,
                                                 size_t data_size);

/* Sets (or, with a null callback, removes) the handler of a channel. Call on the platform thread,
 * so no message is being handed to the old handler meanwhile. Messages to a channel without a
 * handler are answered empty. */
NIMBRA_HOST_API void NimbraMessengerSetCallback(NimbraMessengerRef messenger, const char* channel,
                                                NimbraMessageCallback callback, void* user_data);

/* ---- Texture registrar ---------------------------------------------------------------------- */

/* RGBA, 8 bits per channel, rows of width * 4 bytes, top row first. */
typedef struct {
  const uint8_t* buffer;
  size_t width;
  size_t height;
  /* Called once the host has copied the pixels (may be null). */
  void (*release_callback)(void* release_context);
  void* release_context;
} NimbraPixelBuffer;

/* Called by the host, on the thread that shows the texture, when it copies the texture. width and
 * height are the size the view would like; the plug-in may ignore them. Returning null means no
 * picture yet (release_callback is then not called). */
typedef const NimbraPixelBuffer* (*NimbraPixelBufferCopyCallback)(size_t width, size_t height, void* user_data);

typedef struct {
  NimbraPixelBufferCopyCallback callback;
  void* user_data;
} NimbraPixelBufferTextureConfig;

/* Registers a pixel-buffer texture; returns its id (> 0), or -1 on bad arguments. */
NIMBRA_HOST_API int64_t NimbraTextureRegistrarRegisterPixelBufferTexture(
    NimbraTextureRegistrarRef texture_registrar, const NimbraPixelBufferTextureConfig* config);

/* Tells the views showing the texture that a new picture is ready. Callable from any thread; never
 * blocks on the UI. Returns false for an unknown id. */
NIMBRA_HOST_API bool NimbraTextureRegistrarMarkFrameAvailable(NimbraTextureRegistrarRef texture_registrar,
                                                              int64_t texture_id);

/* Unregisters a texture. The host no longer calls its copy callback once callback(user_data) runs:
 * at once on the calling thread when no copy is in progress, else on the copying thread as soon as
 * that copy has ended. Never blocks. Only then may the plug-in free what the copy callback uses.
 * An unknown id runs the callback at once. */
NIMBRA_HOST_API void NimbraTextureRegistrarUnregisterTexture(NimbraTextureRegistrarRef texture_registrar,
                                                             int64_t texture_id, NimbraTaskCallback callback,
                                                             void* user_data);

#ifdef __cplusplus
}
#endif

#endif /* NIMBRA_HOST_PLUGIN_API_H */
