/*
 * Keeps strings and JSON objects in one process-wide QSettings store. open() creates it, and reads
 * and writes go through store(), which asserts that this has happened. JSON travels as text in the
 * same store, and the key functions give each flavour, and for the quad list each user, its own
 * entry.
 */
#include "config/preferences.h"

#include <QSettings>

#include "config/config.h"
#include "config/env.h"

namespace {
std::unique_ptr<QSettings>& storage() {
  static std::unique_ptr<QSettings> settings;
  return settings;
}
}  // namespace

QString keyRememberUsername() {
  static const QString key = QStringLiteral("KEY_REMEMBER_USERNAME_") + Env::config().name;
  return key;
}

QString keyRememberPassword() {
  static const QString key = QStringLiteral("KEY_REMEMBER_PASSWORD_") + Env::config().name;
  return key;
}

QString keyQuadList() {
  // Follows the signed-in user, so it is built at every use.
  const QString user = Config::userName.isNull() ? QStringLiteral("null") : Config::userName;
  // A null user name, as clearAccount() leaves it, gives the ending "_null"; an empty but non-null
  // one ends in "_".
  return QStringLiteral("KEY_QUAD_LIST_") + Env::config().name + QLatin1Char('_') + user;
}

void Preferences::open(const QString& iniFile) {
  if (iniFile.isEmpty()) {
    storage() = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("nimbra"), Env::config().name);
  } else {
    storage() = std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
  }
}

bool Preferences::isOpen() { return storage() != nullptr; }

QSettings& Preferences::store() {
  Q_ASSERT_X(isOpen(), "Preferences::store", "the preferences store is opened at start-up");
  return *storage();
}

QString Preferences::getString(const QString& key, const QString& defaultValue) {
  return store().value(key, defaultValue).toString();
}

void Preferences::setString(const QString& key, const QString& value) { store().setValue(key, value); }

// Parsing without exceptions marks bad text as discarded, so missing, malformed and non-object
// values such as [1] alike give null.
nlohmann::ordered_json Preferences::getJson(const QString& key) {
  const QString text = store().value(key).toString();
  if (text.isEmpty()) return nullptr;
  auto value = nlohmann::ordered_json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded() || !value.is_object()) return nullptr;
  return value;
}

void Preferences::setJson(const QString& key, const nlohmann::ordered_json& value) {
  store().setValue(key, QString::fromStdString(value.dump()));
}

bool Preferences::contains(const QString& key) { return store().contains(key); }

void Preferences::remove(const QString& key) { store().remove(key); }

// Before open() this does nothing, where reads and writes would assert.
void Preferences::sync() {
  if (isOpen()) storage()->sync();
}
