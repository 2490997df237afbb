#include "ui/camera/thumbnail_loader.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTimer>

#include "cloud/http_manager.h"

namespace {
constexpr int kTimeoutMs = 15000;
constexpr qint64 kMaxBytes = 8 * 1024 * 1024;  // a thumbnail, not a film
}  // namespace

ThumbnailLoader& ThumbnailLoader::instance() {
  static auto* loader = new ThumbnailLoader(
      QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/thumbnails"));
  return *loader;
}

ThumbnailLoader::ThumbnailLoader(const QString& cacheDir, QObject* parent)
    : QObject(parent), nam_(new QNetworkAccessManager(this)) {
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
  QPointer<QObject> guard(context);
  if (!isAllowed(url)) {
    QTimer::singleShot(0, context, [done] { done(QImage()); });
    return;
  }
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
  request.setTransferTimeout(kTimeoutMs);
  // The same trust as the cloud client: the system's, plus the test CA when one is named.
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  const QByteArray caFile = qgetenv(HttpManager::kCaFileVariable);
  if (!caFile.isEmpty()) ssl.addCaCertificates(QSslCertificate::fromPath(QString::fromLocal8Bit(caFile)));
  request.setSslConfiguration(ssl);
  QNetworkReply* reply = nam_->get(request);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > kMaxBytes) reply->abort();
  });
  // A redirect must stay on https.
  connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& to) {
    if (!isAllowed(to)) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [reply, guard, done] {
    reply->deleteLater();
    if (!guard) return;
    QImage image;
    if (reply->error() == QNetworkReply::NoError) image.loadFromData(reply->readAll());
    done(image);
  });
}
