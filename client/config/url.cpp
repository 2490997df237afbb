/*
 * Joins the build flavour's portal origins with fixed paths; each full URL is built at first use
 * and then shared by reference.
 */
#include "config/url.h"

#include "config/env.h"

const QString& Url::baseSdcPortal() { return Env::config().sdcPortalUrl; }
const QString& Url::baseUacPortal() { return Env::config().uacPortalUrl; }

const QString& Url::appStartUp() {
  static const QString url = baseSdcPortal() + appStartUpPath;
  return url;
}

const QString& Url::accountNodeQuery() {
  static const QString url = baseUacPortal() + accountNodeQueryPath;
  return url;
}
