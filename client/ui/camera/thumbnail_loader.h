// Pictures from the cloud (camera thumbnails, alarm pictures): fetched over https only, kept in
// a disk cache so that a restart or a card rebuild shows them without a new download, and the
// recent ones in memory for lists that ask on every paint.
#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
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
  // is refused or the download or decoding fails; at once when it is in memory, else later.
  // Nothing is called once `context` is gone.
  void load(const QUrl& url, QObject* context, std::function<void(const QImage&)> done);
  // The picture when it is in memory; else starts loading it (`loaded` follows on success) and
  // returns a null image.
  QImage cached(const QUrl& url);

 signals:
  void loaded(const QUrl& url);

 private:
  void fetch(const QUrl& url);
  void finish(const QUrl& url, const QImage& image);

  QNetworkAccessManager* nam_;
  QCache<QUrl, QImage> memory_;
  // One download per URL; the callers waiting for it.
  QSet<QUrl> inFlight_;
  QHash<QUrl, QList<std::pair<QPointer<QObject>, std::function<void(const QImage&)>>>> waiting_;
};
