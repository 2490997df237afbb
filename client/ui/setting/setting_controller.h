#pragma once

#include <QString>
#include <functional>

#include "kit/controller.h"

class QWidget;

// The download location: shown, changed with the directory picker and stored at once; and the
// signed-in user's photo and video folders, made when missing and opened in the file browser.
class SettingController : public Controller {
  Q_OBJECT
  Q_PROPERTY(QString cacheDir READ cacheDir NOTIFY cacheDirChanged)

 public:
  SettingController();
  void onInit() override;

  QString cacheDir() const { return cacheDir_; }

  // "Change": the directory picker (over `parent`), then the pick or the old value is stored.
  // `done` runs when the value is stored.
  void chooseCacheDir(QWidget* parent = nullptr, std::function<void()> done = {});
  // "Go to check": the user's image / record folder below the stored location. False when the
  // folder cannot be made (nothing is opened).
  bool checkLocalPhoto();
  bool checkLocalVideo();

  // Tests use Qt's own picker, which they can drive.
  static inline bool useNativePicker = true;

  // The user's image or record folder below the stored location ("" when nobody is signed in).
  static QString localFolder(const QString& kind);

 signals:
  void cacheDirChanged(const QString& dir);

 private:
  bool checkLocal(const QString& kind);
  void setCacheDir(const QString& dir);
  QString cacheDir_;
};
