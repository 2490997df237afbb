// The TS to MP4 conversion behind QVMP4_TsToMp4, with the temporary file's names to try given.
#pragma once

#include <cstdint>

#include "temp_output.h"

namespace qvcodec {

int tsToMp4(const char* in, int32_t audioCodec, int32_t sampleRate, int32_t channels, const char* out,
            const TempOutput::NameSuffix& suffix);

}  // namespace qvcodec
