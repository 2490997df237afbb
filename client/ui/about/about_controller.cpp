/*
 * Fills in the dialog's name and version, announcing both with one signal, and passes on the
 * launcher's result for the links.
 */
#include "ui/about/about_controller.h"

#include "config/env.h"
#include "config/url.h"
#include "utils/url_launcher.h"

void AboutNimbraController::loadPackageInfo() {
  appName_ = Env::config().name;
  appVersion_ = kVersion;
  emit changed();
}

bool AboutNimbraController::launchAgreement() { return UrlLauncher::launchHttps(Url::agreementUrl); }

bool AboutNimbraController::launchPrivacy() { return UrlLauncher::launchHttps(Url::privacyUrl); }
