// Signs every POST of a signed-in account with a bearer token and an HMAC-SHA-256 signature over
// the method, the full URL path and the body.
#pragma once

#include "cloud/request_options.h"

#include <functional>

class SignatureInterceptor : public Interceptor {
 public:
  void onRequest(RequestOptions& options) override;

  // The signature part of "X-UAC-Signature": Base64url (no padding) of the HMAC keyed with the
  // sign token over the string to sign. Every text is taken one byte per UTF-16 unit.
  static QString sign(const QString& path, const QString& body, const QString& timestamp,
                      const QString& signToken);
  // The bytes that stand for a text in digests: the low 8 bits of each UTF-16 unit.
  static QByteArray lowBytes(const QString& text);

  // Milliseconds since 1970; replaceable in tests.
  static inline std::function<qint64()> clock;
};
