#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class MessageLookup;

// The catalogue registry: which of the 14 tables serves a locale name, and the process-wide
// look-up through which every text of S finds the table of the message locale.

// The names the catalogue has tables for, in order: cs de en es fr it ja nl pt ru th tr vi zh.
const QStringList& deferredLibraries();

// Registers the table that serves the name (after verification, see verifiedLocale). Returns
// whether there is one; without one nothing changes and the texts stay English.
bool initializeMessages(const QString& localeName);

// The table of exactly this name (case-sensitive), made at its first use; nothing for any other
// name or a table that cannot be loaded.
const MessageLookup* findExact(const QString& localeName);
bool messagesExistFor(const QString& localeName);
// The table for a name after verification against the tables that exist.
const MessageLookup* findGeneratedMessagesFor(const QString& localeName);

// The registered table for a message locale, or nothing (English): the locale is verified
// against the names registered so far.
const MessageLookup* registeredMessagesFor(const QString& messageLocale);

namespace intl {
// The language part of a locale name: the text before a "_" or "-" at the third or fourth
// character, in lower case; a name without one, in lower case when shorter than four characters.
QString shortLocale(const QString& name);
// The name with a retired language code ("iw", "in", "ji", "jw", "mo", "sh") replaced by its
// current one; other names unchanged.
QString withCurrentLanguageCode(const QString& name);
// The first of: the name, its canonical form, its language part, these three with retired codes
// replaced, and "fallback", that passes the test; a null text when none does.
QString verifiedLocale(const QString& name, const std::function<bool(const QString&)>& exists);
}  // namespace intl
