// One request as the request steps see it before it is sent.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <utility>
#include <vector>

struct RequestOptions {
  QByteArray method;   // "POST" or "GET"
  QUrl url;
  QString bodyText;    // the JSON text of a POST body; empty for a GET
  std::vector<std::pair<QByteArray, QByteArray>> headers;

  // Sets a header, replacing earlier values of the same name (any case).
  void setHeader(const QByteArray& name, const QByteArray& value);
  QByteArray header(const QByteArray& name) const;
  bool hasHeader(const QByteArray& name) const;
};

// A step of the request chain, run in the order they were added.
class Interceptor {
 public:
  virtual ~Interceptor() = default;
  virtual void onRequest(RequestOptions& options) = 0;
  virtual void onResponse(const RequestOptions& options, int status, const QByteArray& body) {}
  virtual void onError(const RequestOptions& options, const QString& failure) {}
};
