// The plug-in's one export: the host calls it once, on its platform thread, with its registrar.
#pragma once

#include "nimbra_host/plugin_api.h"

#ifdef __cplusplus
extern "C" {
#endif

NIMBRA_PLUGIN_EXPORT void NimbraP2pPluginRegisterWithRegistrar(NimbraPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
