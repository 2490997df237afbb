#include "model/response_bean.h"

ResponseBean ResponseBean::fromJson(const Json& json) {
  ResponseBean b;
  b.status = jsonread::string(json, "status");
  b.message = jsonread::string(json, "message");
  if (const Json* r = jsonread::find(json, "result")) {
    if (!r->is_object()) throw DecodeError("\"result\" must be an object");
    b.result = *r;
  }
  jsonread::integer(json, "code");
  return b;
}

ResponseBean ResponseBean::error(const QString& message) {
  ResponseBean b;
  b.status = QStringLiteral("error");
  b.message = message;
  return b;
}

Json ResponseBean::toJson() const {
  Json j;
  j["status"] = jsonread::str(status);
  j["message"] = jsonread::str(message);
  j["result"] = result ? *result : Json();
  return j;
}
