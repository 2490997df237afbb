#include "generated/message_lookup.h"

MessageLookup::MessageLookup(const QString& localeName) : localeName_(localeName) {
  loaded_ = translator_.load(QStringLiteral(":/i18n/messages_") + localeName + QStringLiteral(".qm"));
}

std::optional<QString> MessageLookup::text(const char* key, int n) const {
  if (!loaded_) return std::nullopt;
  // Id-based tables: the key is the id, under no context. No message has plural forms, so the
  // table is asked without the number (with one it would pick a plural form that is not there).
  const QString found = translator_.translate(nullptr, key, nullptr, -1);
  if (found.isEmpty()) return std::nullopt;
  return withNumber(found, n);
}

QString MessageLookup::withNumber(QString text, int n) {
  if (n >= 0) text.replace(QStringLiteral("%n"), QString::number(n));
  return text;
}
