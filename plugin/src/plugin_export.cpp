/*
 * Turns the host's C registration call into the plug-in's C++ registration, resolving the handle
 * through the registrar manager and reporting an exception only as a line on stderr.
 */
#include <cstdio>
#include <exception>

#include "nimbra_host/plugin_registrar.h"
#include "nimbra_p2p_plugin.h"
#include "nimbra_p2p_plugin_c_api.h"

extern "C" void NimbraP2pPluginRegisterWithRegistrar(NimbraPluginRegistrarRef registrar) {
  // No exception may cross into the host.
  try {
    NimbraP2pPlugin::RegisterWithRegistrar(nimbra::host::PluginRegistrarManager::Instance().GetRegistrar(registrar));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "nimbra_p2p_plugin: registration failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "nimbra_p2p_plugin: registration failed\n");
  }
}
