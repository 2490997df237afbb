#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Hands addresses and folders to the system (web browser, file browser). Only https addresses
// and local folders leave the application; anything else opens nothing.
namespace UrlLauncher {
// Opens an https address in the system's browser. False (nothing opened) for an absent or empty
// address, another scheme, or an address without host.
bool launchHttps(const QString& address);
// Opens a local folder in the system's file browser.
bool openFolder(const QString& path);
// What really opens a URL; tests put their own in (default QDesktopServices::openUrl).
inline std::function<bool(const QUrl&)> opener;
}  // namespace UrlLauncher
