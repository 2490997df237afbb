// Loading a plug-in library: the one place that talks to the dynamic loader.
#include <dlfcn.h>

#include "nimbra_host/engine.h"

namespace nimbra::host {

PluginLoadResult Engine::LoadPlugin(const std::string& library_path, const std::string& symbol) {
  PluginLoadResult result;
  dlerror();
  void* library = dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    result.error = "cannot load plug-in library " + library_path + ": " + (why ? why : "unknown error");
    return result;
  }
  dlerror();
  void* entry = dlsym(library, symbol.c_str());
  if (!entry) {
    result.error = "plug-in library " + library_path + " does not export " + symbol;
    dlclose(library);
    return result;
  }
  // The library stays loaded for the life of the process: its threads may outlive the engine.
  RegisterPlugin(reinterpret_cast<NimbraPluginRegisterFunction>(entry));
  result.ok = true;
  return result;
}

}  // namespace nimbra::host
