/*
 * Resolves message keys to texts in the current message locale. The list in messages.def is
 * expanded here twice, once into a table of messages and once into the accessor methods, which all
 * end in text(). load() registers a table and sets the message locale; text() then asks for that
 * table at every call and falls back to the built-in English. The delegate picks a supported
 * language from the system's preferences and loads it.
 */
#include "generated/l10n.h"

#include <QRegularExpression>
#include <memory>

#include "generated/message_lookup.h"
#include "generated/messages_all.h"

namespace {
QString& messageLocaleName() {
  static QString name = QStringLiteral("en_US");
  return name;
}
// Each load() replaces this object, so a reference from an earlier load() or current() must not be
// kept across one.
std::unique_ptr<S>& currentS() {
  static std::unique_ptr<S> s;
  return s;
}
constexpr S::Message kMessages[] = {
#define NMB_MSG(key, english) {#key, english, false},
#define NMB_MSG_N(key, english) {#key, english, true},
#include "generated/messages.def"
#undef NMB_MSG
#undef NMB_MSG_N
};
}  // namespace

std::span<const S::Message> S::messages() { return kMessages; }

const S& S::current() {
  Q_ASSERT_X(currentS(), "S::current", "read before the first load");
  if (!currentS()) currentS() = std::make_unique<S>();
  return *currentS();
}

bool S::hasCurrent() { return currentS() != nullptr; }

QString S::messageLocale() { return messageLocaleName(); }

// "en-us" splits at index 2 and the short region is raised: "en_US". A region of four or more
// letters keeps its case, so "zh-Hans" gives "zh_Hans". Names of up to four characters return
// unchanged.
QString S::canonicalizedName(const QString& name) {
  if (name.size() <= 4) return name;
  const int sep = name.indexOf(QRegularExpression(QStringLiteral("[_-]")));
  if (sep < 0) return name;
  QString region = name.mid(sep + 1);
  if (region.size() < 4) region = region.toUpper();
  return name.left(sep) + QLatin1Char('_') + region;
}

// The name becomes the message locale whether or not a table was registered, since text() can fall
// back to English.
const S& S::load(const QString& localeName) {
  const QString name = canonicalizedName(localeName);
  initializeMessages(name);
  messageLocaleName() = name;
  currentS() = std::make_unique<S>();
  return *currentS();
}

QString S::text(const char* key, const char* english, int n) {
  // The table registered for the message locale; English when there is none or it lacks the key.
  if (const MessageLookup* table = registeredMessagesFor(messageLocaleName())) {
    if (auto found = table->text(key, n)) return *found;
  }
  return MessageLookup::withNumber(QString::fromUtf8(english), n);
}

#define NMB_MSG(key, english) \
  QString S::key() const { return text(#key, english); }
#define NMB_MSG_N(key, english) \
  QString S::key(int n) const { return text(#key, english, n); }
#include "generated/messages.def"
#undef NMB_MSG
#undef NMB_MSG_N

const QStringList& AppLocalizationDelegate::supportedLanguages() {
  static const QStringList languages = {
      QStringLiteral("en"), QStringLiteral("cs"), QStringLiteral("de"), QStringLiteral("es"), QStringLiteral("fr"),
      QStringLiteral("it"), QStringLiteral("ja"), QStringLiteral("nl"), QStringLiteral("pt"), QStringLiteral("ru"),
      QStringLiteral("th"), QStringLiteral("tr"), QStringLiteral("vi"), QStringLiteral("zh")};
  return languages;
}

bool AppLocalizationDelegate::isSupported(const QLocale& locale) {
  // QLocale already folds retired codes ("iw" reads as Hebrew).
  return supportedLanguages().contains(QLocale::languageToCode(locale.language()));
}

const S& AppLocalizationDelegate::load(const QLocale& locale) {
  // The supported locales carry no country: the table is picked by language.
  return S::load(QLocale::languageToCode(locale.language()));
}

// The user's order decides, not that of the supported list: {"pl", "de-AT"} skips Polish and
// returns the Austrian locale, from which load() uses only "de". Unknown tags parse as the C
// locale and are passed over.
QLocale AppLocalizationDelegate::resolve(const QStringList& preferredLanguages) {
  for (const QString& tag : preferredLanguages) {
    const QLocale candidate(tag);
    if (candidate.language() != QLocale::C && isSupported(candidate)) return candidate;
  }
  return QLocale(QLocale::English);
}
