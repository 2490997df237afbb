/*
 * Adds the bearer token and a signature to POSTs while an account with a sign token is present;
 * other requests pass unchanged. The signature is built in two stages: a digest of method, path
 * and body digest, then an HMAC over that digest and the timestamp. The same timestamp text goes
 * into the header.
 */
#include "cloud/signature_interceptor.h"

#include "config/config.h"
#include "model/sign_in_beans.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>

QByteArray SignatureInterceptor::lowBytes(const QString& text) {
  QByteArray out(text.size(), Qt::Uninitialized);
  // U+00E9 becomes the byte E9, and U+20AC becomes AC: the high byte is dropped.
  for (qsizetype i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text.at(i).unicode() & 0xFF);
  return out;
}

static QString sha256Hex(const QString& text) {
  return QString::fromLatin1(
      QCryptographicHash::hash(SignatureInterceptor::lowBytes(text), QCryptographicHash::Sha256).toHex());
}

QString SignatureInterceptor::sign(const QString& path, const QString& body, const QString& timestamp,
                                   const QString& signToken) {
  // The path and the body digest each end in a line feed, the last one included; leaving it out
  // changes the digest.
  const QString canonical = QStringLiteral("POST\n") + path + QLatin1Char('\n') + sha256Hex(body) + QLatin1Char('\n');
  const QString toSign = QStringLiteral("HMAC-SHA256\n") + timestamp + QLatin1Char('\n') + sha256Hex(canonical);
  const QByteArray mac =
      QMessageAuthenticationCode::hash(lowBytes(toSign), lowBytes(signToken), QCryptographicHash::Sha256);
  return QString::fromLatin1(mac.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

void SignatureInterceptor::onRequest(RequestOptions& options) {
  if (options.method.toLower() != "post") return;
  const auto& info = Config::signInInfo;
  if (!info || info->signToken().isNull()) return;
  const qint64 now = clock ? clock() : QDateTime::currentMSecsSinceEpoch();
  // Stamped one second ahead of the clock: a clock at 5000 signs as "6000".
  const QString timestamp = QString::number(now + 1000);
  // The path exactly as it goes on the request line, escapes and all (path() alone decodes them).
  const QString signature =
      sign(options.url.path(QUrl::FullyEncoded), options.bodyText, timestamp, info->signToken());
  options.setHeader("Authorization", ("Bearer " + info->accessToken()).toUtf8());
  options.setHeader("X-UAC-Signature", ("UAC1-HMAC-SHA256;" + timestamp + ";" + signature).toUtf8());
}
