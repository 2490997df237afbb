// Writes each request, answer and failure to the debug log with every secret masked: the headers
// that carry tokens or signatures and the secret members of JSON bodies at any depth.
#pragma once

#include "cloud/request_options.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCloud)

class LogInterceptor : public Interceptor {
 public:
  void onRequest(RequestOptions& options) override;
  void onResponse(const RequestOptions& options, int status, const QByteArray& body) override;
  void onError(const RequestOptions& options, const QString& failure) override;

  // Text that is not JSON, or nests deeper than jsonread::kMaxDepth, is left out.
  static QByteArray maskBody(const QByteArray& jsonText);
  static QByteArray maskHeaders(const RequestOptions& options);
};
