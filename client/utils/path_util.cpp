/*
 * Turns the download root, the signed-in user and a device id into a folder path and makes that
 * folder on demand. The two public getters differ only in the kind they hand to mediaDir, which
 * cleans the outside names, joins the levels, checks the result and leaves the making to
 * createCacheDir. The root and the user are read anew at each call, so a change to either shows in
 * the next path.
 */
#include "utils/path_util.h"

#include <QDir>
#include <QFileInfo>

#include "config/config.h"
#include "config/env.h"
#include "config/preferences.h"

QString PathUtil::appCacheDir() {
  // Built once, at the first call, so Env must hold its final flavour by then.
  static const QString key = QStringLiteral("APP_CACHE_DIR_") + Env::config().name;
  return key;
}

QString PathUtil::downloadRoot() {
  // Before the preferences are open the default root serves, so an early call still gets a path.
  QString root = Preferences::isOpen() ? Preferences::getString(appCacheDir()) : QString();
  if (root.isEmpty()) root = Config::defaultCacheDir();
  // Trailing slashes go, but a lone "/" stays: "/data//" becomes "/data".
  root = QDir::fromNativeSeparators(root);
  while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
  return root;
}

QString PathUtil::safePathPiece(const QString& piece) {
  QString out;
  out.reserve(piece.size());
  for (const QChar c : piece) {
    const bool separator = c == QLatin1Char('/') || c == QLatin1Char('\\');
    const bool control = c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
    out.append(separator || control ? QLatin1Char('_') : c);
  }
  if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String("..")) {
    // One underscore per character and at least one: "" and "." give "_", ".." gives "__".
    out = QString(qMax<qsizetype>(1, out.size()), QLatin1Char('_'));
  }
  return out;
}

std::optional<QString> PathUtil::createCacheDir(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir()) return path;
  if (info.exists()) return std::nullopt;  // a file stands in the way
  if (!QDir().mkpath(path)) return std::nullopt;
  return path;
}

std::optional<QString> PathUtil::mediaDir(const QString& kind, const QString& deviceId) {
  if (Config::userName.isEmpty()) return std::nullopt;
  QString base = downloadRoot();
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  const QString path = base + safePathPiece(Config::userName) + QLatin1Char('/') + kind + QLatin1Char('/') +
                       safePathPiece(deviceId) + QLatin1Char('/');
  // The pieces cannot climb out; check anyway that the folder stays below the root.
  QString cleanBase = QDir::cleanPath(base);
  // cleanPath drops the final slash; without it the prefix "/data" would also accept "/data2/x".
  if (!cleanBase.endsWith(QLatin1Char('/'))) cleanBase += QLatin1Char('/');
  if (!QDir::cleanPath(path).startsWith(cleanBase)) return std::nullopt;
  return createCacheDir(path);
}

std::optional<QString> PathUtil::getRecordCacheDir(const QString& deviceId) {
  return mediaDir(QStringLiteral("record"), deviceId);
}

std::optional<QString> PathUtil::getImageCacheDir(const QString& deviceId) {
  return mediaDir(QStringLiteral("image"), deviceId);
}
