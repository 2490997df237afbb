// The envelope of every cloud answer; transport failures are carried in the same form.
#pragma once

#include "model/json_read.h"

#include <memory>

class ResponseBean {
 public:
  QString status;           // "ok" (any case) on success
  QString message;          // the server's message, or the client's failure text
  // The call's answer object, shared by copies of the bean: a big answer is handed to a worker
  // thread without copying it.
  std::shared_ptr<const Json> result;

  bool isSuccess() const { return !status.isNull() && status.toLower() == QLatin1String("ok"); }

  // Typed decoding: "status" and "message" strings, "result" an object, "code" an integer
  // (read and dropped); any other type throws DecodeError.
  static ResponseBean fromJson(Json json);
  static ResponseBean error(const QString& message);
  Json toJson() const;
};
