#pragma once

#include <QString>

#include "kit/controller.h"

// The about dialog's values (the flavour's name and the fixed version) and its two links, read
// from the account state at each click.
class AboutNimbraController : public Controller {
  Q_OBJECT
  Q_PROPERTY(QString appName READ appName NOTIFY changed)
  Q_PROPERTY(QString appVersion READ appVersion NOTIFY changed)

 public:
  static inline const QString kVersion = QStringLiteral("1.0.14.0");

  void onInit() override { loadPackageInfo(); }
  void loadPackageInfo();

  QString appName() const { return appName_; }
  QString appVersion() const { return appVersion_; }

  // Open the terms of use / privacy policy in the system's browser; only https addresses are
  // opened (false: nothing opened).
  bool launchAgreement();
  bool launchPrivacy();

 signals:
  void changed();

 private:
  QString appName_ = QStringLiteral("");
  QString appVersion_ = QStringLiteral("");
};
