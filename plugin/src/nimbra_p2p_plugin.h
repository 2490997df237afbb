// The plug-in object: its channels to the client application, the start of logging and GLFW,
// the dispatch of the method channel and the device connection library's callbacks.
#pragma once

#include <memory>

#include "Orvo_API.h"

#include "nimbra_host/event_channel.h"
#include "nimbra_host/method_channel.h"
#include "nimbra_host/plugin_registrar.h"

namespace nimbra {
class TextureRegistrar;
}

class NimbraP2pPlugin : public nimbra::host::Plugin {
 public:
  static constexpr const char* kMethodChannel = "nimbra_p2p";
  static constexpr const char* kMsgEventChannel = "nimbra_msg_callback";
  static constexpr const char* kAvEventChannel = "nimbra_av_callback";

  static void RegisterWithRegistrar(nimbra::host::PluginRegistrar* registrar);

  // Initialises GLFW once per process; false when it is unavailable (logged, not fatal).
  static bool glfwEvnInit();

  NimbraP2pPlugin(nimbra::host::PluginRegistrar* registrar, nimbra::host::TextureRegistrar* textureRegistrar);
  ~NimbraP2pPlugin() override;

  // Platform thread: answers one call of "nimbra_p2p".
  void HandleMethodCall(const nimbra::host::MethodCall& call, std::unique_ptr<nimbra::host::MethodResult> result);

  // The device connection library's callbacks (registered by "APP_init"); they run on the
  // library's threads and return 0.
  static int32_t callback_P2P_PCB_RECV_MSG(const char* pSN, uint32_t nMsgType, const uint8_t* pMsg,
                                           uint32_t nMsgSize, const char* pName, uint32_t nSendMode, void* pUser);
  static int32_t callback_P2P_PCB_RECV_AV(const char* pSN, const uint8_t* pFrame, uint32_t nFrameSize, void* pUser,
                                          uint8_t nSendMode);

  // Where device commands go: the device connection library's APP_send, or, for a test of the
  // dispatch that looks at the bytes, a function of the same shape (null restores APP_send).
  using CommandSender = int32_t (*)(const char* pSN, const char* pName, uint32_t nMsgType, uint8_t* pData,
                                    int32_t nDataSize, uint8_t nSendMode);
  static void setCommandSender(CommandSender sender);

  // The method table and the arguments reader (nimbra_p2p_plugin.cpp).
  class Args;
  struct Dispatch;

  // Not owned; "preparePlay" registers each camera's texture here.
  nimbra::host::TextureRegistrar* textureRegistrar() const { return textureRegistrar_; }
  nimbra::host::PluginRegistrar* registrar() const { return registrar_; }

 private:
  std::unique_ptr<nimbra::host::EventChannel> msgEventChannel_;
  std::unique_ptr<nimbra::host::EventChannel> avEventChannel_;
  std::unique_ptr<nimbra::host::MethodChannel> methodChannel_;
  AppOptions appOptions_{};
  nimbra::host::TextureRegistrar* textureRegistrar_;
  nimbra::host::PluginRegistrar* registrar_;
  // What "preparePlay" hands to the media objects: the GL players' view of textureRegistrar_.
  std::unique_ptr<nimbra::TextureRegistrar> textureOutput_;
};
