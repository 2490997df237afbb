#pragma once

#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

class QSettings;

// Keys of the preferences store, built from the flavour's display name.
QString keyRememberUsername();  // "KEY_REMEMBER_USERNAME_" + name
QString keyRememberPassword();  // "KEY_REMEMBER_PASSWORD_" + name
QString keyQuadList();          // "KEY_QUAD_LIST_" + name + "_" + Config.userName ("null" when none)

// The key-value preferences store of strings and JSON objects, opened once at start-up.
class Preferences {
 public:
  // Opens the store: the user's settings file for this flavour, or the given INI file (tests,
  // portable runs). Opening again replaces the store.
  static void open(const QString& iniFile = {});
  static bool isOpen();
  static QSettings& store();  // open() must have run

  static QString getString(const QString& key, const QString& defaultValue = {});
  static void setString(const QString& key, const QString& value);
  // A JSON object kept as its compact text; a missing or unreadable value gives null.
  static nlohmann::ordered_json getJson(const QString& key);
  static void setJson(const QString& key, const nlohmann::ordered_json& value);
  static bool contains(const QString& key);
  static void remove(const QString& key);
  // Writes pending changes to disk.
  static void sync();
};
