#pragma once

#include <QString>
#include <QTranslator>
#include <optional>

// One language's message table: the compiled i18n/messages_<name>.ts, keyed by message key.
class MessageLookup {
 public:
  // Loads the table of a locale name such as "de"; isLoaded() tells whether it exists.
  explicit MessageLookup(const QString& localeName);

  QString localeName() const { return localeName_; }
  bool isLoaded() const { return loaded_; }
  // The key's text, the number written in decimal where %n stands; nothing when the table lacks
  // the key.
  std::optional<QString> text(const char* key, int n = -1) const;

  // Writes n where a text has %n (n < 0 leaves the text as it is).
  static QString withNumber(QString text, int n);

 private:
  QString localeName_;
  QTranslator translator_;
  bool loaded_ = false;
};
