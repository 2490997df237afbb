// The plug-in object: its channels to the client application and the start of logging and GLFW.
#pragma once

#include <memory>

#include "nimbra_host/event_channel.h"
#include "nimbra_host/method_channel.h"
#include "nimbra_host/plugin_registrar.h"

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

  void HandleMethodCall(const nimbra::host::MethodCall& call, std::unique_ptr<nimbra::host::MethodResult> result);

  // Not owned; "preparePlay" registers each camera's texture here.
  nimbra::host::TextureRegistrar* textureRegistrar() const { return textureRegistrar_; }
  nimbra::host::PluginRegistrar* registrar() const { return registrar_; }

 private:
  std::unique_ptr<nimbra::host::EventChannel> msgEventChannel_;
  std::unique_ptr<nimbra::host::EventChannel> avEventChannel_;
  std::unique_ptr<nimbra::host::MethodChannel> methodChannel_;
  nimbra::host::TextureRegistrar* textureRegistrar_;
  nimbra::host::PluginRegistrar* registrar_;
};
