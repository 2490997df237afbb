#include "nimbra_p2p_plugin.h"

#include <GLFW/glfw3.h>

#include <mutex>

#include "nimbra_event_handler.h"
#include "plugin_log.h"

using nimbra::host::EncodableValue;
using nimbra::host::MethodCall;
using nimbra::host::MethodResult;
using nimbra::host::StreamHandlerError;

namespace {

// Event channels own their stream handler; the handlers themselves live for the whole process.
std::unique_ptr<nimbra::host::StreamHandler> forwardTo(NimbraEventHandler& handler) {
  return std::make_unique<nimbra::host::StreamHandlerFunctions>(
      [&handler](const EncodableValue* arguments, std::unique_ptr<nimbra::host::EventSink> events) {
        return handler.OnListen(arguments, std::move(events));
      },
      [&handler](const EncodableValue* arguments) { return handler.OnCancel(arguments); });
}

}  // namespace

void NimbraP2pPlugin::RegisterWithRegistrar(nimbra::host::PluginRegistrar* registrar) {
  auto plugin = std::make_unique<NimbraP2pPlugin>(registrar, registrar->texture_registrar());

  nimbra_log::init();
  glfwEvnInit();

  auto* self = plugin.get();
  plugin->methodChannel_ = std::make_unique<nimbra::host::MethodChannel>(registrar->messenger(), kMethodChannel);
  plugin->methodChannel_->SetMethodCallHandler(
      [self](const MethodCall& call, std::unique_ptr<MethodResult> result) { self->HandleMethodCall(call, std::move(result)); });

  msgEventHandler.attach(registrar);
  plugin->msgEventChannel_ = std::make_unique<nimbra::host::EventChannel>(registrar->messenger(), kMsgEventChannel);
  plugin->msgEventChannel_->SetStreamHandler(forwardTo(msgEventHandler));

  avEventHandler.attach(registrar);
  plugin->avEventChannel_ = std::make_unique<nimbra::host::EventChannel>(registrar->messenger(), kAvEventChannel);
  plugin->avEventChannel_->SetStreamHandler(forwardTo(avEventHandler));

  registrar->AddPlugin(std::move(plugin));
}

bool NimbraP2pPlugin::glfwEvnInit() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    if (glfwInit() == GLFW_TRUE) {
      ok = true;
      NLOG_I("NO_TAG", "GLFW init success!");
      return;
    }
    const char* description = nullptr;
    int code = glfwGetError(&description);
    // Video cannot be shown without it; connections, audio and recording still work.
    NLOG_I("NO_TAG", "1-Failed to initialize GLFW:%d, %s", code, description ? description : "");
  });
  return ok;
}

NimbraP2pPlugin::NimbraP2pPlugin(nimbra::host::PluginRegistrar* registrar,
                                 nimbra::host::TextureRegistrar* textureRegistrar)
    : textureRegistrar_(textureRegistrar), registrar_(registrar) {}

NimbraP2pPlugin::~NimbraP2pPlugin() {
  // The handlers outlive the plug-in; they must not keep sinks that point into this registrar.
  msgEventHandler.detach();
  avEventHandler.detach();
}

void NimbraP2pPlugin::HandleMethodCall(const MethodCall& call, std::unique_ptr<MethodResult> result) {
  // Method dispatch arrives with the device connection library; until then nothing is handled.
  (void)call;
  result->NotImplemented();
}
