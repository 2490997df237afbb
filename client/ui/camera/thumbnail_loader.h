// Camera thumbnails from the cloud: fetched over https only, kept in a disk cache so that a
// restart or a card rebuild shows them without a new download.
#pragma once

#include <QImage>
#include <QObject>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;

class ThumbnailLoader : public QObject {
  Q_OBJECT
 public:
  // The application's loader, caching below the user's cache location.
  static ThumbnailLoader& instance();
  explicit ThumbnailLoader(const QString& cacheDir, QObject* parent = nullptr);

  // Only absolute https URLs are fetched; anything else (file:, qrc:, data:, http:) is refused.
  static bool isAllowed(const QUrl& url);

  // Loads the picture and calls `done` on this thread with it, or with a null image when the URL
  // is refused or the download or decoding fails. Nothing is called once `context` is gone.
  void load(const QUrl& url, QObject* context, std::function<void(const QImage&)> done);

 private:
  QNetworkAccessManager* nam_;
};
