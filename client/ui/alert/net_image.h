#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

class QNetworkAccessManager;

// Pictures of the cloud (thumbnails, alarm pictures) fetched once over https and kept in memory.
class NetImage : public QObject {
  Q_OBJECT
 public:
  static NetImage& instance();

  // The picture when it is in memory already; else starts fetching it and returns a null image.
  // `loaded` is emitted with the URL when a fetch succeeds.
  QImage get(const QString& url);
  // Runs `done` with the picture (null when it cannot be had), on this thread, later or now.
  void load(const QString& url, QObject* context, std::function<void(const QImage&)> done);

 signals:
  void loaded(const QString& url);

 private:
  NetImage();
  void fetch(const QString& url);

  QNetworkAccessManager* nam_;
  QHash<QString, QImage> cache_;
  QSet<QString> inFlight_;
  QHash<QString, QList<std::pair<QPointer<QObject>, std::function<void(const QImage&)>>>> waiting_;
};

// The default picture of an alarm without one.
QImage defaultAlarmPicture();
