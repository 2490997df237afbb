#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <span>

// The message-key accessor: one text per message key, named as the key, in the message locale
// (English when no table is loaded or the table lacks the key). Texts that take a whole number
// are functions of it. All instances give the same texts: only the message locale matters.
class S {
 public:
  // The accessor made by the last load; load() must have run.
  static const S& current();
  static bool hasCurrent();
  // Loads the table of a locale name ("de", "pt_BR"), makes it the message locale and returns
  // the new accessor.
  static const S& load(const QString& localeName);
  // The name under which texts are looked up: "en_US" until the first load.
  static QString messageLocale();

#define NMB_MSG(key, english) QString key() const;
#define NMB_MSG_N(key, english) QString key(int n) const;
#include "generated/messages.def"
#undef NMB_MSG
#undef NMB_MSG_N

  struct Message {
    const char* key;
    const char* english;  // UTF-8; %n stands for the number
    bool takesNumber;
  };
  static std::span<const Message> messages();
  // The text of a key in the message locale; n fills %n of the texts that take a number.
  static QString text(const char* key, const char* english, int n = -1);

  // The locale name as the catalogue knows it ("en-us" becomes "en_US").
  static QString canonicalizedName(const QString& name);
};

// The application's entry in the localisation scope.
class AppLocalizationDelegate {
 public:
  // The supported languages, in order: en, cs, de, es, fr, it, ja, nl, pt, ru, th, tr, vi, zh.
  static const QStringList& supportedLanguages();
  static bool isSupported(const QLocale& locale);
  static const S& load(const QLocale& locale);
  static bool shouldReload() { return false; }
  // The operating system's preferred locale resolved against the supported languages (English
  // when none of them matches).
  static QLocale resolve(const QStringList& preferredLanguages);
};
