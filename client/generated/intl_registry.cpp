/*
 * Installs the translator of a locale from the application's resources, trying the full name
 * before the bare language, and holds at most one translator at a time.
 */
#include "generated/intl_registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>
#include <memory>

namespace {
std::unique_ptr<QTranslator>& installed() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

// A table for the full name ("pt_BR") or, failing that, its language ("pt").
QString tableFor(const QString& localeName) {
  const QString prefix = QStringLiteral(":/i18n/nimbra_");
  for (const QString& name : {localeName, localeName.section(QLatin1Char('_'), 0, 0)}) {
    const QString path = prefix + name + QStringLiteral(".qm");
    if (!name.isEmpty() && QFile::exists(path)) return path;
  }
  return {};
}
}  // namespace

bool initializeMessages(const QString& localeName) {
  // The old translator goes before the new table is looked up, so a locale without one does not
  // keep showing the previous language.
  if (installed()) {
    QCoreApplication::removeTranslator(installed().get());
    installed().reset();
  }
  const QString path = tableFor(localeName);
  if (path.isEmpty()) return false;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(path)) return false;
  QCoreApplication::installTranslator(translator.get());
  // The application does not own installed translators, so this pointer must keep the object
  // alive.
  installed() = std::move(translator);
  return true;
}
