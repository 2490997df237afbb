/*
 * Decodes the cloud's answer envelope, builds the same form for client failures, and writes it
 * back as JSON.
 */
#include "model/response_bean.h"

ResponseBean ResponseBean::fromJson(Json json) {
  ResponseBean b;
  b.status = jsonread::string(json, "status");
  b.message = jsonread::string(json, "message");
  // Called only for its type check: a "code" that is not an integer throws, a missing or null one
  // passes.
  jsonread::integer(json, "code");
  const auto r = json.find("result");
  if (r != json.end() && !r->is_null()) {
    if (!r->is_object()) throw DecodeError("\"result\" must be an object");
    b.result = std::make_shared<const Json>(std::move(*r));  // the envelope is ours: taken, not copied
  }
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
