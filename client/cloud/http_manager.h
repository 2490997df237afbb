// The one HTTP client of the process: JSON POSTs in the request envelope, clip downloads, and
// the request steps (content type, signing, logging). Every answer and failure of a POST comes
// back as a ResponseBean; nothing is thrown.
#pragma once

#include "cloud/request_options.h"
#include "model/response_bean.h"

#include <QObject>
#include <QSslConfiguration>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// Cancels the requests it was given; a cancelled request completes as a failure.
class CancelToken : public QObject {
  Q_OBJECT
 public:
  void cancel();
  bool isCancelled() const { return cancelled_; }
 signals:
  void cancelled();

 private:
  bool cancelled_ = false;
};

class HttpManager : public QObject {
  Q_OBJECT
 public:
  struct Timeouts {
    int connectMs = 30000;       // until the connection is up and the request moves
    int postMs = 60000;          // a whole POST
    int downloadIdleMs = 30000;  // a download with no bytes arriving
  };

  using PostCallback = std::function<void(const ResponseBean&)>;

  // Made at the first call; takes the "x-agent-token" header value then, once.
  static HttpManager& getInstance();

  // POSTs the envelope of `params` (null: "data": null) to `url`. `done` runs once, later, on
  // this thread, with the answer or the failure.
  void post(const QString& url, const std::optional<Json>& params, PostCallback done,
            const std::shared_ptr<CancelToken>& cancelToken = nullptr);
  Json getRequestBody(const std::optional<Json>& params) const;

  // Downloads `url` into `path`: written to a temporary file next to it and renamed only after a
  // complete 200 answer, so a failure leaves no file. Exactly one of the handlers runs, later.
  void download(const QString& url, const QString& path, std::function<void(const QString&)> onError,
                std::function<void()> onDone);

  // Opens up to `connections` connections (TCP and TLS) to the origin of `url` ahead of requests
  // that will need them; the requests then find them ready. Nothing but an https origin.
  void preconnect(const QString& url, int connections);

  void setTimeouts(const Timeouts& t) { timeouts_ = t; }
  const Timeouts& timeouts() const { return timeouts_; }
  QByteArray agentTokenHeader() const { return agentToken_; }
  // The TLS settings of every request (system CAs plus the test CA), for other fetchers of
  // cloud media such as the thumbnail loader.
  const QSslConfiguration& sslConfiguration() const { return ssl_; }

  // The test CA file named by NIMBRA_CLOUD_CA_FILE is trusted besides the system's CAs; checks
  // are never switched off.
  static constexpr const char* kCaFileVariable = "NIMBRA_CLOUD_CA_FILE";

  // The largest answer body a POST takes (decoded): far above any real answer; a longer one
  // ends the request with an error bean.
  static constexpr qint64 kMaxAnswerBytes = qint64(64) << 20;

 private:
  HttpManager();
  RequestOptions prepare(const QByteArray& method, const QUrl& url, const QString& body);
  QNetworkReply* send(const RequestOptions& options);
  // Arms the connect, idle and whole-request time-outs of a reply; `timedOut` is set when one fires.
  void watch(QNetworkReply* reply, int totalMs, int idleMs, std::shared_ptr<QString> timedOut);
  void notify(const RequestOptions& o, int status, const QByteArray& body, const QString& failure);

  QNetworkAccessManager* nam_;
  QSslConfiguration ssl_;
  QByteArray agentToken_;
  Timeouts timeouts_;
  std::vector<std::unique_ptr<Interceptor>> steps_;
};
