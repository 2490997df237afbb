/*
 * Checks a web address or turns a path into a file URL, then passes it to the replaceable opener.
 */
#include "utils/url_launcher.h"

#include <QDebug>
#include <QDesktopServices>

namespace {
bool open(const QUrl& url) { return UrlLauncher::opener ? UrlLauncher::opener(url) : QDesktopServices::openUrl(url); }
}  // namespace

bool UrlLauncher::launchHttps(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()) {
    qDebug().noquote() << "link not opened (not an https address):" << (address.isEmpty() ? QStringLiteral("<none>") : address);
    return false;
  }
  return open(url);
}

bool UrlLauncher::openFolder(const QString& path) { return open(QUrl::fromLocalFile(path)); }
