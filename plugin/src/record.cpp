// Recording of the live stream into MP4 and the TS to MP4 conversion of alarm clips.
#include "device_point.h"
#include "record.h"

namespace nimbra {

// Recording is not wired yet: the record worker lands with the sound and recording work.
void DevicePoint::startRecord(const std::string& /*folder*/) {}
void DevicePoint::stopRecord() {}

int32_t ts2Mp4(const std::string& /*inFile*/, const std::string& /*outFile*/) { return -1; }

}  // namespace nimbra
