/*
 * Turns requests, answers and failures into debug lines without their secrets. Bodies are parsed,
 * masked in the tree and written out again; headers are masked by name while the line is built.
 * The options and bodies themselves are not changed, so what is sent stays as it was.
 */
#include "cloud/log_interceptor.h"

#include "model/json_read.h"

#include <array>

// Off unless asked for (QT_LOGGING_RULES="nimbra.cloud.debug=true"): whole answers are large.
Q_LOGGING_CATEGORY(lcCloud, "nimbra.cloud", QtInfoMsg)

namespace {

constexpr std::array kSecretMembers = {"password",   "accessToken", "refreshToken", "signToken",
                                       "agentToken", "accessKey",   "clientSecretKey", "accessPriKey"};
// Written in lower case, because maskHeaders() lowers a name before it compares; an entry with a
// capital would match nothing.
constexpr std::array kSecretHeaders = {"authorization", "x-uac-signature", "x-agent-token"};
constexpr const char* kMask = "******";

// The parse bounds the depth, so this recursion stays shallow.
void mask(Json& j) {
  if (j.is_binary()) {
    j = jsonread::textForm(j).toStdString();  // a number kept as its text: logged as that text
  } else if (j.is_object()) {
    for (auto& [key, value] : j.items()) {
      bool secret = false;
      // Member names must match exactly, capitals included, at whatever depth they stand.
      for (const char* s : kSecretMembers) secret = secret || key == s;
      // A null stays visible, which shows that no value was there; a secret that is an object or
      // array is replaced whole.
      if (secret && !value.is_null()) value = kMask;
      else mask(value);
    }
  } else if (j.is_array()) {
    for (auto& e : j) mask(e);
  }
}

}  // namespace

QByteArray LogInterceptor::maskBody(const QByteArray& text) {
  if (text.isEmpty()) return {};
  Json j;
  try {
    j = jsonread::parseValue(text);
  } catch (const DecodeError& e) {
    // Text that cannot be parsed cannot be masked, so its size and the parse error stand in for
    // it.
    return QByteArray("<") + QByteArray::number(text.size()) + " bytes: " + e.what() + ">";
  }
  mask(j);
  return QByteArray::fromStdString(j.dump());
}

QByteArray LogInterceptor::maskHeaders(const RequestOptions& o) {
  QByteArray out;
  for (const auto& [name, value] : o.headers) {
    bool secret = false;
    for (const char* s : kSecretHeaders) secret = secret || name.toLower() == s;
    out += name + ": " + (secret ? QByteArray(kMask) : value) + "; ";
  }
  return out;
}

void LogInterceptor::onRequest(RequestOptions& o) {
  // qCDebug evaluates its operands only when the category is on, so bodies are not parsed for a
  // log that is off.
  qCDebug(lcCloud).noquote() << o.method << o.url.toString() << "headers:" << maskHeaders(o)
                             << "body:" << maskBody(o.bodyText.toUtf8());
}

void LogInterceptor::onResponse(const RequestOptions& o, int status, const QByteArray& body) {
  qCDebug(lcCloud).noquote() << "answer" << status << o.method << o.url.toString()
                             << "body:" << (o.method == "GET" ? QByteArray("<file>") : maskBody(body));
}

void LogInterceptor::onError(const RequestOptions& o, const QString& failure) {
  qCDebug(lcCloud).noquote() << "failure" << o.method << o.url.toString() << failure;
}
