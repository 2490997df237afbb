#pragma once

#include <QString>

// Base URLs and paths of the cloud's REST interface. A request URL is a base URL followed
// directly by a path.
struct Url {
  // From the build flavour.
  static const QString& baseSdcPortal();
  static const QString& baseUacPortal();
  static const QString& appStartUp();        // baseSdcPortal + "/api/v1/app-startup"
  static const QString& accountNodeQuery();  // baseUacPortal + "/api/v1/account-node-query"

  // Learnt during sign-in; never cleared (null until then).
  static inline QString uacNodeUrl;
  static inline QString emcPortalUrl;
  static inline QString agreementUrl;
  static inline QString privacyUrl;

  // Paths on learnt bases.
  static inline const QString appStartUpPath = QStringLiteral("/api/v1/app-startup");
  static inline const QString accountNodeQueryPath = QStringLiteral("/api/v1/account-node-query");
  static inline const QString outerChallenge = QStringLiteral("/v3/outer-challenge");  // uacNodeUrl
  static inline const QString signin = QStringLiteral("/v1/signin");                   // uacNodeUrl
  static inline const QString signout = QStringLiteral("/v3/signout");                 // uacNodeUrl
  static inline const QString deviceList = QStringLiteral("/v3/device-list");          // uacNodeUrl
  static inline const QString devConfig = QStringLiteral("/v1/dev-config");            // region appUrl
  static inline const QString fetchInfos = QStringLiteral("/v1/fetch-infos");          // gatewayUrl
  static inline const QString snapshot = QStringLiteral("/v1/snapshot");               // gatewayUrl
  static inline const QString wakeup = QStringLiteral("/v1/wakeup");                   // appKeepAliveUrl
  static inline const QString alarmsSurvey = QStringLiteral("/v1/alarms-survey");      // emcPortalUrl
  static inline const QString alarmsList = QStringLiteral("/v1/alarms-list");          // emcUrl
  static inline const QString alarmsCalendar = QStringLiteral("/v1/alarms-calendar");  // emcUrl
  static inline const QString alarmsRemove = QStringLiteral("/v1/alarms-remove");      // emcUrl
};
