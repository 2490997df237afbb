// The account lists' records by device id: the first record of an id in each list, found without
// searching the list. The connection manager and the preview request look a camera up on every
// connect and every state; with a search each, connecting a big account compared every camera with
// every record, on the UI thread.
//
// Each list is indexed when it is first looked in and again when it has changed: the lists are
// replaced, and a load also replaces the contents of the configuration and information lists in
// place. A found position is checked against the record's id; an id the index does not know is
// searched for as before (it may have come with new contents), unless a Pass says the lists are
// indexed as they stand. UI thread only, like the lists.
#pragma once

#include <QString>

class ConDevices;
class DevGenerals;
class DeviceConfig;
class DeviceInfo;

namespace AccountIndex {

// Nothing when the list is not loaded or holds no record of the id.
const ConDevices* binding(const QString& deviceId);
const DevGenerals* general(const QString& deviceId);
const DeviceConfig* config(const QString& deviceId);
DeviceInfo* info(const QString& deviceId);

// A pass over the whole account (connecting every camera of a load): every list is indexed once
// when first looked in during the pass, and an id the index lacks is missing from the list, with
// no search to confirm it. Nothing may replace the lists while one exists.
class Pass {
 public:
  Pass();
  ~Pass();
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;
};

}  // namespace AccountIndex
