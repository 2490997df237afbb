// Log lines of the media side: the plug-in log with its tags.
#pragma once

#include "plugin_log.h"

namespace nimbra {

constexpr const char* kTagDefault = "NO_TAG";
constexpr const char* kTagGl = "OpenglPlayer";

}  // namespace nimbra

// The text is written as it stands, never used as a format.
#define MEDIA_LOG(level, tag, text) ::nimbra_log::write(level, tag, __FILE__, __func__, __LINE__, text)
