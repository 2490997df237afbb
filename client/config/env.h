#pragma once

#include <QString>

// The one build flavour, fixed at build time.
struct EnvConfig {
  QString name;           // display name: title, preference key suffix, brand word
  QString appVendorCode;  // "appVendorCode" of every request envelope
  QString sdcPortalUrl;   // https origin of the start-up configuration portal
  QString uacPortalUrl;   // https origin of the account portal
};

class Env {
 public:
  static const EnvConfig& config();
  // The display name in lower case: the "appName" of every request envelope.
  static QString appName();
  // Replaces every "Lunmark" (case-sensitive) by the display name.
  static QString getFlavorStringAll(const QString& text);
};
