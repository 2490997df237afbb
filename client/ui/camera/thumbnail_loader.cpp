/*
 * Serves pictures from memory, or through one network request per URL whose result goes to the
 * callers waiting for it. load() queues a callback while cached() only asks for the picture; both
 * go through fetch(), whose finished handler decodes the answer and passes it to finish(). A
 * failed download takes the same path as a null image, so waiting callers still get an answer.
 */
#include "ui/camera/thumbnail_loader.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTimer>

#include "cloud/http_manager.h"

namespace {
constexpr int kTimeoutMs = 15000;
constexpr qint64 kMaxBytes = 8 * 1024 * 1024;  // a picture, not a film
constexpr qsizetype kMemoryKiB = 64 * 1024;    // pictures kept in memory, by their size
}  // namespace

ThumbnailLoader& ThumbnailLoader::instance() {
  // Created on first use and never deleted, so it is not torn down during static destruction, when
  // the application object is already gone.
  static auto* loader = new ThumbnailLoader(
      QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/thumbnails"));
  return *loader;
}

ThumbnailLoader::ThumbnailLoader(const QString& cacheDir, QObject* parent)
    : QObject(parent), nam_(new QNetworkAccessManager(this)), memory_(kMemoryKiB) {
  auto* cache = new QNetworkDiskCache(nam_);
  QDir().mkpath(cacheDir);
  cache->setCacheDirectory(cacheDir);
  cache->setMaximumCacheSize(64LL * 1024 * 1024);
  nam_->setCache(cache);
  nam_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

bool ThumbnailLoader::isAllowed(const QUrl& url) {
  return url.isValid() && !url.isRelative() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
         !url.host().isEmpty();
}

void ThumbnailLoader::load(const QUrl& url, QObject* context, std::function<void(const QImage&)> done) {
  if (!isAllowed(url)) {
    // A refusal is answered from the event loop, not inside load(); tying the timer to `context`
    // drops the call if that object goes first.
    QTimer::singleShot(0, context, [done] { done(QImage()); });
    return;
  }
  if (const QImage* image = memory_.object(url)) return done(*image);
  // Queued before fetch(), which returns at once if the URL is in flight; the running request then
  // answers this caller too.
  waiting_[url].append({QPointer<QObject>(context), std::move(done)});
  fetch(url);
}

QImage ThumbnailLoader::cached(const QUrl& url) {
  if (const QImage* image = memory_.object(url)) return *image;
  if (isAllowed(url)) fetch(url);
  return {};
}

void ThumbnailLoader::fetch(const QUrl& url) {
  if (inFlight_.contains(url)) return;  // on its way already
  inFlight_.insert(url);
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
  request.setTransferTimeout(kTimeoutMs);
  // The same trust as the cloud client: the system's, plus the test CA when one is named.
  request.setSslConfiguration(HttpManager::getInstance().sslConfiguration());
  QNetworkReply* reply = nam_->get(request);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > kMaxBytes) reply->abort();
  });
  // A redirect must stay on https.
  connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& to) {
    if (!isAllowed(to)) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
    reply->deleteLater();
    // Cleared before finish(), so a callback that retries the URL after a failure starts a new
    // request instead of waiting on the ended one.
    inFlight_.remove(url);
    QImage image;
    // The progress check may come only with the whole answer in: the cap holds here too.
    const QByteArray data = reply->error() == QNetworkReply::NoError ? reply->read(kMaxBytes + 1) : QByteArray();
    // The read asks for one byte past the cap, so a size of kMaxBytes + 1 marks an oversized
    // answer and the image stays null.
    if (data.size() <= kMaxBytes) image.loadFromData(data);
    finish(url, image);
  });
}

void ThumbnailLoader::finish(const QUrl& url, const QImage& image) {
  if (!image.isNull()) {
    // The cost is in KiB, at least 1: 320 x 180 pixels of 4 bytes are 230400 bytes, so 225. The
    // cache owns this copy and may drop it.
    memory_.insert(url, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    emit loaded(url);
  }
  // take() empties the entry before the callbacks run, so one that calls load() for the same URL
  // does not change the list being walked.
  for (auto& [context, done] : waiting_.take(url))
    if (context) done(image);
}
