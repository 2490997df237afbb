// A camera's snapshot in a fixed box: the default picture while it loads, when it fails and when
// there is no camera or no URL.
#pragma once

#include <QLabel>

class QuadThumbnail : public QLabel {
  Q_OBJECT
 public:
  explicit QuadThumbnail(QWidget* parent = nullptr);
  // An empty URL shows the default picture.
  void setSnapshotUrl(const QString& url);
  QString snapshotUrl() const { return url_; }
  bool showsDefault() const { return default_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showImage(const QImage& image);
  QString url_;
  QImage image_;
  bool default_ = true;
  quint64 request_ = 0;
};
