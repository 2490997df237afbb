/*
 * Decides by whole-string pattern match whether a cloud text may name a file, and words the
 * refusal.
 */
#include "model/safe_names.h"

#include <QRegularExpression>

namespace safe_names {

bool isSafeCts(const QString& cts) {
  // "\z" matches only at the very end; "$" would also accept a final newline, as in "abc\n".
  static const QRegularExpression kCts(QStringLiteral("^[A-Za-z0-9_-]{1,64}\\z"));
  return kCts.match(cts).hasMatch();
}

bool isSafeDeviceId(const QString& deviceId) {
  static const QRegularExpression kId(QStringLiteral("^[A-Za-z0-9._-]{1,63}\\z"));
  return kId.match(deviceId).hasMatch() && deviceId != QLatin1String(".") && deviceId != QLatin1String("..");
}

QString refusedMessage(const QString& what, const QString& value) {
  return QStringLiteral("Download refused: the %1 \"%2\" cannot name a file").arg(what, value.left(80));
}

}  // namespace safe_names
