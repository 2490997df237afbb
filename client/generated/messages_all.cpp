/*
 * Finds the message table that serves a locale name and remembers it under registered names.
 * initializeMessages() narrows the name to a listed language and registers its table, which
 * findExact() loads on demand and owns. registeredMessagesFor() later maps the message locale to a
 * registered table, and gives null before the first registration. Both steps try name variants
 * through verifiedLocale(), so "pt_BR" registers and later finds "pt".
 */
#include "generated/messages_all.h"

#include <QHash>
#include <map>
#include <memory>
#include <optional>

#include "generated/l10n.h"
#include "generated/message_lookup.h"

namespace intl {

// Cuts at a separator after two or three characters: "pt_BR" gives "pt", "fil-PH" gives "fil".
// Longer names without a separator there come back unchanged, case included.
QString shortLocale(const QString& name) {
  if (name.size() < 2) return name;
  for (int i : {2, 3}) {
    if (name.size() > i && (name.at(i) == QLatin1Char('_') || name.at(i) == QLatin1Char('-'))) {
      return name.left(i).toLower();
    }
  }
  return name.size() < 4 ? name.toLower() : name;
}

// Only the part before the separator is swapped, so "iw-IL" becomes "he-IL"; a name whose language
// is not retired returns as given.
QString withCurrentLanguageCode(const QString& name) {
  static const QHash<QString, QString> retired = {
      {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
      {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
      {QStringLiteral("mo"), QStringLiteral("ro")}, {QStringLiteral("sh"), QStringLiteral("sr")}};
  int sep = 0;
  while (sep < name.size() && name.at(sep) != QLatin1Char('_') && name.at(sep) != QLatin1Char('-')) ++sep;
  const auto it = retired.find(name.left(sep).toLower());
  return it == retired.end() ? name : *it + name.mid(sep);
}

// Candidates run from most to least specific, and the first that exists wins: for "de-at" they are
// "de-at", "de_AT", then "de". The replacement for a retired code comes after the name's own
// variants. A null string means that none exists.
QString verifiedLocale(const QString& name, const std::function<bool(const QString&)>& exists) {
  const QString current = withCurrentLanguageCode(name);
  const QString candidates[] = {name,    S::canonicalizedName(name),    shortLocale(name),
                                current, S::canonicalizedName(current), shortLocale(current),
                                QStringLiteral("fallback")};
  for (const QString& candidate : candidates) {
    if (exists(candidate)) return candidate;
  }
  return {};
}

}  // namespace intl

namespace {

// The platform's message look-up: tables by the names they were registered under, and the answer
// for the last message locale asked about.
class RegisteredMessages {
 public:
  void add(const QString& name, const std::function<const MessageLookup*(const QString&)>& finder) {
    // The first registration of a name stays. A finder that returns null registers nothing, so a
    // later call can try again.
    if (tables_.count(name)) return;
    const QString canonical = S::canonicalizedName(name);
    if (const MessageLookup* table = finder(canonical)) {
      tables_[name] = table;
      tables_[canonical] = table;
      // The remembered answer may be a null for a locale that this table now serves.
      lastLocale_.reset();
    }
  }

  const MessageLookup* lookup(const QString& locale) {
    // Texts are looked up one by one in the same locale, so the last answer is reused, a null one
    // included.
    if (lastLocale_ && *lastLocale_ == locale) return lastTable_;
    QString verified = intl::verifiedLocale(locale, [this](const QString& n) { return tables_.count(n) > 0; });
    if (verified.isNull()) verified = locale;
    const auto it = tables_.find(verified);
    lastLocale_ = locale;
    lastTable_ = it == tables_.end() ? nullptr : it->second;
    return lastTable_;
  }

 private:
  std::map<QString, const MessageLookup*> tables_;
  std::optional<QString> lastLocale_;
  const MessageLookup* lastTable_ = nullptr;
};

std::unique_ptr<RegisteredMessages>& installedLookup() {
  static std::unique_ptr<RegisteredMessages> lookup;
  return lookup;
}

}  // namespace

const QStringList& deferredLibraries() {
  static const QStringList names = {
      QStringLiteral("cs"), QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"),
      QStringLiteral("it"), QStringLiteral("ja"), QStringLiteral("nl"), QStringLiteral("pt"), QStringLiteral("ru"),
      QStringLiteral("th"), QStringLiteral("tr"), QStringLiteral("vi"), QStringLiteral("zh")};
  return names;
}

// Unlisted names are turned away before they can add an entry. A table that failed to load stays
// in the map and is not tried again. Returned pointers stay valid as the map grows, because each
// table is held by its own unique_ptr.
const MessageLookup* findExact(const QString& localeName) {
  // Made at first use and kept for the life of the process.
  static std::map<QString, std::unique_ptr<MessageLookup>> tables;
  if (!deferredLibraries().contains(localeName)) return nullptr;
  auto& table = tables[localeName];
  if (!table) table = std::make_unique<MessageLookup>(localeName);
  return table->isLoaded() ? table.get() : nullptr;
}

bool messagesExistFor(const QString& localeName) { return findExact(localeName) != nullptr; }

// Testing a candidate loads its table, so the name chosen here has a table that really loaded, not
// just a place in the list.
const MessageLookup* findGeneratedMessagesFor(const QString& localeName) {
  const QString verified = intl::verifiedLocale(localeName, messagesExistFor);
  return verified.isNull() ? nullptr : findExact(verified);
}

bool initializeMessages(const QString& localeName) {
  const QString name =
      intl::verifiedLocale(localeName, [](const QString& n) { return deferredLibraries().contains(n); });
  if (name.isNull()) return false;
  // Every table is part of the application: nothing to wait for before registering it.
  if (!installedLookup()) installedLookup() = std::make_unique<RegisteredMessages>();
  installedLookup()->add(name, findGeneratedMessagesFor);
  return true;
}

const MessageLookup* registeredMessagesFor(const QString& messageLocale) {
  return installedLookup() ? installedLookup()->lookup(messageLocale) : nullptr;
}
