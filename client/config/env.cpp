/*
 * Turns the build's flavour macros into one shared, constant configuration and derives the
 * lower-case name and the brand replacement from it.
 */
#include "config/env.h"

#include "flavor_values.h"

const EnvConfig& Env::config() {
  static const EnvConfig corvaneConfig{
      QStringLiteral(NIMBRA_FLAVOR_NAME), QStringLiteral(NIMBRA_VENDOR_CODE),
      QStringLiteral(NIMBRA_SDC_PORTAL_URL), QStringLiteral(NIMBRA_UAC_PORTAL_URL)};
  return corvaneConfig;
}

QString Env::appName() { return config().name.toLower(); }

QString Env::getFlavorStringAll(const QString& text) {
  QString out = text;
  return out.replace(QStringLiteral("Lunmark"), config().name, Qt::CaseSensitive);
}
