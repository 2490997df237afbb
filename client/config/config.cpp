/*
 * Resets the account state to empty at sign-out and builds two folder paths that stay as first
 * computed if the working directory later changes.
 */
#include "config/config.h"

#include <QDir>

void Config::clearAccount() {
  userName = QString();
  multiSdcList.reset();
  signInInfo.reset();
  conDevices.reset();
  devGenerals.reset();
  deviceConfigs.reset();
  deviceInfos.reset();
}

const QString& Config::logCacheDir() {
  static const QString dir = QDir::currentPath() + QStringLiteral("/crash");
  return dir;
}

const QString& Config::defaultCacheDir() {
  static const QString dir = QDir::currentPath() + QStringLiteral("/cache");
  return dir;
}
