// The plug-in side of "ts2Mp4": converts a local MPEG-TS clip into an MP4 file.
#pragma once

#include <cstdint>
#include <string>

namespace nimbra {

// Runs on the platform thread and returns when the conversion is done; the codec layer's
// integer result is returned unchanged (negative on failure).
int32_t ts2Mp4(const std::string& inFile, const std::string& outFile);

}  // namespace nimbra
