/*
 * Fetches pictures over https with at most one request per URL in flight and keeps the decoded
 * results in memory. Both get and load answer from the cache first and otherwise go through fetch,
 * whose finish step stores a good picture, announces it and then serves the callbacks queued for
 * that URL. A failure is not cached, so a later call tries again.
 */
#include "ui/alert/net_image.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include "cloud/http_manager.h"

NetImage& NetImage::instance() {
  static NetImage* images = new NetImage;  // lives as long as the process
  return *images;
}

NetImage::NetImage() : nam_(new QNetworkAccessManager(this)) {}

QImage NetImage::get(const QString& url) {
  if (const auto it = cache_.constFind(url); it != cache_.constEnd()) return *it;
  fetch(url);
  return {};
}

void NetImage::load(const QString& url, QObject* context, std::function<void(const QImage&)> done) {
  if (const auto it = cache_.constFind(url); it != cache_.constEnd()) return done(*it);
  // Queued before fetch, which serves the queue at once when the URL is not https.
  waiting_[url].append({QPointer<QObject>(context), std::move(done)});
  fetch(url);
}

void NetImage::fetch(const QString& url) {
  static constexpr int kMaxCached = 400;
  const QUrl u(url);
  auto finish = [this, url](const QImage& image) {
    if (!image.isNull()) {
      // At 400 pictures the whole cache is emptied, so the next one starts afresh; entries are not
      // aged singly.
      if (cache_.size() >= kMaxCached) cache_.clear();
      cache_.insert(url, image);
      emit loaded(url);
    }
    for (auto& [context, done] : waiting_.take(url))
      if (context) done(image);
  };
  if (u.scheme() != QLatin1String("https") || u.host().isEmpty()) return finish({});
  if (inFlight_.contains(url)) return;
  inFlight_.insert(url);
  QNetworkRequest req(u);
  req.setSslConfiguration(HttpManager::getInstance().sslConfiguration());
  req.setTransferTimeout(30000);
  QNetworkReply* reply = nam_->get(req);
  connect(reply, &QNetworkReply::finished, this, [this, reply, url, finish] {
    reply->deleteLater();
    inFlight_.remove(url);
    QImage image;
    if (reply->error() == QNetworkReply::NoError) image.loadFromData(reply->readAll());
    finish(image);
  });
}

QImage defaultAlarmPicture() {
  static const QImage image(QStringLiteral(":/images/corvane/ic_device_default.png"));
  return image;
}
