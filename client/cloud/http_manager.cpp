/*
 * Sends JSON POSTs and file downloads through one QNetworkAccessManager. Both check the URL, build
 * the options in prepare(), where the steps may add headers, send them and arm the timers in
 * watch(); the finished handler then settles on one outcome, tells the steps through notify() and
 * calls the caller's handler. The reason for an abort travels in a shared string that is set
 * before abort(), because the finished handler reads it. The work stays on the object's thread
 * except the decoding of a POST's 200 answer, which goes to the pool and comes back by a queued
 * call.
 */
#include "cloud/http_manager.h"

#include "cloud/log_interceptor.h"
#include "cloud/signature_interceptor.h"
#include "config/config.h"
#include "config/env.h"
#include "model/sign_in_beans.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSslCertificate>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>

namespace {

// Sets the JSON content type of a body that has none.
class ContentTypeStep : public Interceptor {
 public:
  void onRequest(RequestOptions& o) override {
    // A GET has an empty body and so gets no content type; one that was set earlier is kept.
    if (!o.bodyText.isEmpty() && !o.hasHeader("Content-Type")) o.setHeader("Content-Type", "application/json");
  }
};

// The region code of the system locale, with the deprecated codes replaced.
Json localeRegion() {
  const QLocale::Territory t = QLocale::system().territory();
  if (t == QLocale::AnyTerritory) return nullptr;
  QString code = QLocale::territoryToCode(t);
  // No replacement is itself a deprecated code, so the loop changes the code at most once: "ZR"
  // becomes "CD" and stays that.
  static const std::pair<const char*, const char*> kReplaced[] = {
      {"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"}, {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"}};
  for (const auto& [from, to] : kReplaced)
    if (code == QLatin1String(from)) code = QLatin1String(to);
  return code.isEmpty() ? Json() : Json(code.toStdString());
}

// Secrets go only to an absolute https URL.
bool isHttpsUrl(const QUrl& url) {
  return url.isValid() && !url.isRelative() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// The decoded envelope of a 200 answer's body; a failure to decode is an error bean.
ResponseBean decodeAnswer(const QByteArray& body) {
  // Runs on a pool thread and touches no member. A DecodeError becomes a bean here, so that it
  // travels back to the object's thread as data like any other answer.
  try {
    return ResponseBean::fromJson(jsonread::parseObject(body));
  } catch (const DecodeError& e) {
    return ResponseBean::error(QString::fromUtf8(e.what()));
  }
}

QString tooLargeText() {
  // The shift turns bytes into MB: 64 << 20 is shown as 64.
  return QStringLiteral("The cloud's answer is too large (more than %1 MB)").arg(HttpManager::kMaxAnswerBytes >> 20);
}

QString cancelledText() { return QStringLiteral("Request cancelled"); }

QString refusedUrl(const QString& url) {
  return QStringLiteral("Refused to send a cloud request to \"%1\": only absolute https URLs are allowed").arg(url);
}

}  // namespace

void CancelToken::cancel() {
  if (cancelled_) return;
  // The flag is set before the signal goes out, so a slot that asks isCancelled(), or starts a
  // post() with this token, already sees the cancel. A second cancel() emits nothing.
  cancelled_ = true;
  emit cancelled();
}

void RequestOptions::setHeader(const QByteArray& name, const QByteArray& value) {
  for (auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
      // The entry keeps its place and the spelling of its first name; only the value changes.
      h.second = value;
      return;
    }
  headers.emplace_back(name, value);
}

QByteArray RequestOptions::header(const QByteArray& name) const {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  // A missing header and one with an empty value look the same here; hasHeader() tells them apart.
  return {};
}

bool RequestOptions::hasHeader(const QByteArray& name) const {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

HttpManager& HttpManager::getInstance() {
  static HttpManager* instance = new HttpManager();  // lives until the process ends
  return *instance;
}

HttpManager::HttpManager() : nam_(new QNetworkAccessManager(this)) {
  // Copied once: a later change of Config::agentToken does not reach the header.
  agentToken_ = Config::agentToken.toUtf8();
  ssl_ = QSslConfiguration::defaultConfiguration();
  const QByteArray caFile = qgetenv(kCaFileVariable);
  if (!caFile.isEmpty()) {
    const auto certs = QSslCertificate::fromPath(QString::fromLocal8Bit(caFile), QSsl::Pem);
    // An unreadable file costs a warning only; the client goes on with the default certificates,
    // and servers signed by the extra CA then fail the TLS check.
    if (certs.isEmpty()) qCWarning(lcCloud) << "no certificate could be read from" << caFile;
    else ssl_.addCaCertificates(certs);
  }
  // The order matters: the log step comes last so that it sees the headers the two others set, and
  // no step changes the body after it was signed.
  steps_.push_back(std::make_unique<ContentTypeStep>());
  steps_.push_back(std::make_unique<SignatureInterceptor>());
  steps_.push_back(std::make_unique<LogInterceptor>());
}

Json HttpManager::getRequestBody(const std::optional<Json>& params) const {
  Json meta;
  meta["locale"] = localeRegion();
  // Minutes east of UTC: +05:30 gives 19800 / 60 = 330, and -03:30 gives -210.
  meta["localtz"] = QDateTime::currentDateTime().offsetFromUtc() / 60;  // truncates toward zero
  meta["appName"] = Env::appName().toStdString();
  meta["appVendorCode"] = Env::config().appVendorCode.toStdString();
  meta["agentName"] = jsonread::str(Config::agentName);
  const auto& info = Config::signInInfo;
  // Without an account the three members stay in the envelope as null, so its shape is the same
  // before and after sign-in.
  meta["accessToken"] = info ? jsonread::str(info->accessToken()) : Json();
  meta["appCountryCode"] = info && info->ident() ? jsonread::str(info->ident()->region()) : Json();
  meta["appContinentCode"] = info && info->ident() ? jsonread::str(info->ident()->continent()) : Json();
  Json body;
  body["meta"] = meta;
  body["data"] = params ? *params : Json();
  return body;
}

RequestOptions HttpManager::prepare(const QByteArray& method, const QUrl& url, const QString& body) {
  RequestOptions o;
  o.method = method;
  o.url = url;
  o.bodyText = body;
  // Set before the steps run, so that the log step shows it, masked.
  o.setHeader("x-agent-token", agentToken_);
  for (auto& step : steps_) step->onRequest(o);
  return o;
}

QNetworkReply* HttpManager::send(const RequestOptions& o) {
  QNetworkRequest req(o.url);
  for (const auto& [name, value] : o.headers) req.setRawHeader(name, value);
  req.setSslConfiguration(ssl_);
  // HTTP/1.1 on purpose: Qt 6.4's HTTP/2 socket leaves Nagle's algorithm on, and each small POST then
  // waits for the server's delayed acknowledgement (about 90 ms more per request than over HTTP/1.1,
  // measured against a front end that offers h2), which costs more than the second round of six
  // connections per origin that HTTP/2 would save.
  req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  // A redirect would carry the token and signature to another place: it is a failure instead.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  if (o.method == "POST") return nam_->post(req, o.bodyText.toUtf8());
  return nam_->get(req);
}

void HttpManager::watch(QNetworkReply* reply, int totalMs, int idleMs, std::shared_ptr<QString> timedOut) {
  auto* connectTimer = new QTimer(reply);
  connectTimer->setSingleShot(true);
  auto* idleTimer = new QTimer(reply);
  idleTimer->setSingleShot(true);
  auto expire = [reply, timedOut](const QString& why) {
    // The first reason wins, and a finished reply is left alone. Without this test a second timer
    // could replace the text or abort an answer that is already in.
    if (!timedOut->isEmpty() || reply->isFinished()) return;
    *timedOut = why;
    reply->abort();
  };
  const int connectMs = timeouts_.connectMs;
  connect(connectTimer, &QTimer::timeout, reply, [expire, connectMs] {
    // Divided as a double, so 1500 ms reads as 1.5 s and 30000 ms as 30 s.
    expire(QStringLiteral("Connection timed out after %1 s").arg(connectMs / 1000.0));
  });
  connect(idleTimer, &QTimer::timeout, reply, [expire, idleMs] {
    expire(QStringLiteral("No data for %1 s: request timed out").arg(idleMs / 1000.0));
  });
  // The first sign of life ends the connect limit for good, and each further one restarts the idle
  // limit. With idleMs at 0, as for a POST, there is no idle limit.
  auto progressed = [connectTimer, idleTimer, idleMs] {
    connectTimer->stop();
    if (idleMs > 0) idleTimer->start(idleMs);
  };
  // A request that takes an open connection may bring no handshake of its own, so the progress and
  // header signals have to stop the connect timer as well.
  connect(reply, &QNetworkReply::encrypted, reply, progressed);
  connect(reply, &QNetworkReply::uploadProgress, reply, progressed);
  connect(reply, &QNetworkReply::downloadProgress, reply, progressed);
  connect(reply, &QNetworkReply::metaDataChanged, reply, progressed);
  connectTimer->start(connectMs);
  // Progress does not restart this timer: it bounds the whole exchange, even one that trickles.
  // The timers are children of the reply and go with it.
  if (totalMs > 0) {
    auto* totalTimer = new QTimer(reply);
    totalTimer->setSingleShot(true);
    connect(totalTimer, &QTimer::timeout, reply, [expire, totalMs] {
      expire(QStringLiteral("Request timed out after %1 s").arg(totalMs / 1000.0));
    });
    totalTimer->start(totalMs);
  }
}

void HttpManager::notify(const RequestOptions& o, int status, const QByteArray& body, const QString& failure) {
  for (auto& step : steps_) {
    // Tested with isNull(), not isEmpty(): an empty but non-null failure text still goes to
    // onError().
    if (failure.isNull()) step->onResponse(o, status, body);
    else step->onError(o, failure);
  }
}

void HttpManager::post(const QString& url, const std::optional<Json>& params, PostCallback done,
                       const std::shared_ptr<CancelToken>& cancelToken) {
  const QUrl target(url);
  if (!isHttpsUrl(target)) {
    // Delivered from the event loop, so `done` does not run inside post(). No request is built on
    // this path, and the steps hear nothing of it.
    QTimer::singleShot(0, this, [done, msg = refusedUrl(url)] { done(ResponseBean::error(msg)); });
    return;
  }
  // A token that was cancelled earlier has already sent its signal; connecting to it now would
  // miss the cancel.
  if (cancelToken && cancelToken->isCancelled()) {
    QTimer::singleShot(0, this, [done] { done(ResponseBean::error(cancelledText())); });
    return;
  }
  const RequestOptions o =
      prepare("POST", target, QString::fromStdString(getRequestBody(params).dump()));
  QNetworkReply* reply = send(o);
  auto stopped = std::make_shared<QString>();  // why the client ended the request itself
  auto cancelled = std::make_shared<bool>(false);
  watch(reply, timeouts_.postMs, 0, stopped);
  if (cancelToken)
    connect(cancelToken.get(), &CancelToken::cancelled, reply, [reply, cancelled] {
      *cancelled = true;
      // While the body is being parsed the reply is already finished: there is nothing to abort,
      // and the flag alone turns the result into a cancelled one.
      if (!reply->isFinished()) reply->abort();
    });
  // The body waits in the reply until it is complete: an answer beyond the cap ends it.
  connect(reply, &QNetworkReply::readyRead, reply, [reply, stopped] {
    // Nothing is read before the end, so bytesAvailable() is the whole body so far. Exactly 64 MB
    // still passes; one byte more ends the request.
    if (stopped->isEmpty() && reply->bytesAvailable() > kMaxAnswerBytes) {
      *stopped = tooLargeText();
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, o, done, stopped, cancelled] {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->isOpen() && stopped->isEmpty() ? reply->readAll() : QByteArray();
    // The reply, and with it the cancel's connection, lives until the answer is delivered: a
    // cancel while the answer is parsed still makes it a cancelled request.
    auto finish = [this, reply, o, done, status, body](const ResponseBean& bean) {
      reply->deleteLater();
      // A 200 answer goes to onResponse() even when its bean is an error, so the log shows the
      // body that could not be used; other failures go to onError().
      notify(o, status, body, bean.isSuccess() || status == 200 ? QString() : bean.message);
      done(bean);
    };
    // The client's own reasons come before reply->error(), which after an abort() would say just
    // that the operation was cancelled.
    if (!stopped->isEmpty()) return finish(ResponseBean::error(*stopped));
    if (*cancelled) return finish(ResponseBean::error(cancelledText()));
    if (reply->error() != QNetworkReply::NoError) return finish(ResponseBean::error(reply->errorString()));
    // Other 2xx codes are no network error to Qt but carry no envelope to decode: 204 fails with
    // its reason phrase, "No Content".
    if (status >= 200 && status < 300 && status != 200)
      return finish(ResponseBean::error(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    // Qt reports 4xx and 5xx as errors above; a redirect, which is not followed, gets here:
    // "Request failed with status: 302".
    if (status != 200) return finish(ResponseBean::error(QStringLiteral("Request failed with status: %1").arg(status)));
    // Parsed once, on a pool thread: a large answer does not stop the window; the bean comes
    // back to this thread.
    QThreadPool::globalInstance()->start([this, body, finish, cancelled] {
      ResponseBean bean = decodeAnswer(body);
      // The cancel flag is read inside the queued call, on the thread that writes it, so a plain
      // bool is enough and a cancel during the parse still counts.
      QMetaObject::invokeMethod(
          this,
          [finish, cancelled, bean = std::move(bean)] { finish(*cancelled ? ResponseBean::error(cancelledText()) : bean); },
          Qt::QueuedConnection);
    });
  });
}

void HttpManager::preconnect(const QString& url, int connections) {
  const QUrl target(url);
  if (!isHttpsUrl(target)) return;
  // The same kind of connection as the requests' (HTTP/1.1), so that they take it.
  QSslConfiguration ssl = ssl_;
  ssl.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
  // Only the host and port of the URL count, with 443 when it names no port. A count of zero or
  // less opens nothing.
  for (int i = 0; i < connections; ++i)
    nam_->connectToHostEncrypted(target.host(), static_cast<quint16>(target.port(443)), ssl);
}

void HttpManager::download(const QString& url, const QString& path, std::function<void(const QString&)> onError,
                           std::function<void()> onDone) {
  const QUrl target(url);
  auto fail = [this, onError](const QString& msg) { QTimer::singleShot(0, this, [onError, msg] { onError(msg); }); };
  if (!isHttpsUrl(target)) return fail(refusedUrl(url));
  QDir().mkpath(QFileInfo(path).absolutePath());
  auto file = std::make_shared<QSaveFile>(path);
  if (!file->open(QIODevice::WriteOnly)) return fail(QStringLiteral("Cannot write %1: %2").arg(path, file->errorString()));
  const RequestOptions o = prepare("GET", target, QString());
  QNetworkReply* reply = send(o);
  auto timedOut = std::make_shared<QString>();
  // No limit on the whole transfer, since a long clip may take its time; it ends when no progress
  // comes for downloadIdleMs.
  watch(reply, 0, timeouts_.downloadIdleMs, timedOut);
  auto writeFailed = std::make_shared<QString>();
  connect(reply, &QNetworkReply::readyRead, this, [reply, file, writeFailed] {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200 || !writeFailed->isEmpty()) return;  // nothing but a 200 body reaches the file
    const QByteArray chunk = reply->readAll();
    // A short write, such as on a full disk, ends the transfer; the text is kept so that the
    // finished handler reports it and not the abort.
    if (file->write(chunk) != chunk.size()) {
      *writeFailed = file->errorString();
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, o, file, timedOut, writeFailed, onError, onDone] {
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString failure;
    // The order goes from cause to effect: a time-out or a failed write also leaves a network
    // error on the reply, whose text would hide the reason. Status 0 means that no answer came, so
    // it falls through to the network error.
    if (!timedOut->isEmpty()) failure = *timedOut;
    else if (!writeFailed->isEmpty()) failure = QStringLiteral("Cannot write the file: ") + *writeFailed;
    else if (status != 0 && status != 200)
      failure = QStringLiteral("\"Request failed with status: %1, %2\"")
                    .arg(status)
                    .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    else if (reply->error() != QNetworkReply::NoError) failure = reply->errorString();
    if (failure.isEmpty()) {
      // Bytes may still wait in the reply when it finishes; they must be written before commit()
      // renames the file.
      const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
      if (file->write(rest) != rest.size() || !file->commit())
        failure = QStringLiteral("Cannot write the file: ") + file->errorString();
    }
    if (!failure.isEmpty()) {
      // The temporary is given up, and a file that was already at `path` stays as it was.
      file->cancelWriting();
      notify(o, status, {}, failure);
      onError(failure);
      return;
    }
    notify(o, status, {}, QString());
    onDone();
  });
}
