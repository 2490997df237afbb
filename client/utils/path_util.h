#pragma once

#include <QString>
#include <optional>

// The local media folders: below the download root (the user's choice, else Config's default)
// a folder per user holds "record" and "image", each with a folder per device. Paths use "/"
// and end with it. Folders are made on demand and never deleted here.
class PathUtil {
 public:
  // The preference key of the download root: "APP_CACHE_DIR_" + flavour display name.
  static QString appCacheDir();
  // The download root: the stored choice, else Config::defaultCacheDir().
  static QString downloadRoot();

  // root/user/record/deviceId/ made if missing; nothing when it cannot be made or no user is
  // signed in.
  static std::optional<QString> getRecordCacheDir(const QString& deviceId);
  // root/user/image/deviceId/ likewise.
  static std::optional<QString> getImageCacheDir(const QString& deviceId);
  // Makes the folder and its missing parents; nothing when that fails.
  static std::optional<QString> createCacheDir(const QString& path);

  // A user name or device id made fit to name one folder level: separators and control
  // characters become "_", and "", "." and ".." become underscores, so that nothing can climb out
  // of the download root or reach another folder.
  static QString safePathPiece(const QString& piece);

 private:
  static std::optional<QString> mediaDir(const QString& kind, const QString& deviceId);
};
