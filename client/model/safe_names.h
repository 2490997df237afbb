// Cloud texts that name files or folders (an alarm's cts, a device id) must match these patterns
// before they do; anything else could step outside the download folder.
#pragma once

#include <QString>

namespace safe_names {

// Letters, digits, "_" and "-", 1 to 64 characters.
bool isSafeCts(const QString& cts);
// [A-Za-z0-9._-]{1,63}, and not "." or "..".
bool isSafeDeviceId(const QString& deviceId);
// The text to show when a download is refused for an unsafe name.
QString refusedMessage(const QString& what, const QString& value);

}  // namespace safe_names
