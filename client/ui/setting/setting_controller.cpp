/*
 * Keeps one folder path in memory and in step with the preferences. The path starts as the
 * default, is replaced by the stored value in onInit, and changes through setCacheDir, which
 * signals listeners. The picker's result arrives later in a handler that updates the path, stores
 * it and only then tells the caller.
 */
#include "ui/setting/setting_controller.h"

#include <QFileDialog>
#include <QPointer>

#include "config/config.h"
#include "config/preferences.h"
#include "generated/l10n.h"
#include "utils/path_util.h"
#include "utils/url_launcher.h"

SettingController::SettingController() : cacheDir_(Config::defaultCacheDir()) {}

void SettingController::onInit() {
  setCacheDir(Preferences::getString(PathUtil::appCacheDir(), Config::defaultCacheDir()));
}

// Returns at once; the choice is handled when the picker finishes. `done` runs after a cancel too,
// because the unchanged path is stored again.
void SettingController::chooseCacheDir(QWidget* parent, std::function<void()> done) {
  auto* picker = new QFileDialog(parent, QString(), cacheDir_);
  picker->setObjectName(QStringLiteral("cacheDirPicker"));
  picker->setFileMode(QFileDialog::Directory);
  picker->setOption(QFileDialog::ShowDirsOnly, true);
  picker->setLabelText(QFileDialog::Accept, S::current().common_confirm());
  picker->setAttribute(Qt::WA_DeleteOnClose);
  if (!useNativePicker) picker->setOption(QFileDialog::DontUseNativeDialog, true);
  QPointer<SettingController> self(this);
  connect(picker, &QFileDialog::finished, this, [self, picker, done](int result) {
    if (!self) return;
    // The picker deletes itself once closed, so its selection is read here, inside the finished
    // handler.
    const QStringList picked = picker->selectedFiles();
    if (result == QDialog::Accepted && !picked.isEmpty() && !picked.first().isEmpty()) self->setCacheDir(picked.first());
    // Stored in both cases, so the value shown is always the stored one.
    Preferences::setString(PathUtil::appCacheDir(), self->cacheDir_);
    Preferences::sync();
    if (done) done();
  });
  picker->open();
}

QString SettingController::localFolder(const QString& kind) {
  if (Config::userName.isEmpty()) return {};
  return PathUtil::downloadRoot() + QLatin1Char('/') + PathUtil::safePathPiece(Config::userName) + QLatin1Char('/') +
         kind + QLatin1Char('/');
}

bool SettingController::checkLocal(const QString& kind) {
  const QString path = localFolder(kind);
  // An empty path means nobody is signed in; the folder must exist before it is opened.
  if (path.isEmpty() || !PathUtil::createCacheDir(path)) return false;
  return UrlLauncher::openFolder(path);
}

bool SettingController::checkLocalPhoto() { return checkLocal(QStringLiteral("image")); }
bool SettingController::checkLocalVideo() { return checkLocal(QStringLiteral("record")); }

void SettingController::setCacheDir(const QString& dir) {
  // An unchanged path emits nothing, so listeners redraw only for a real change.
  if (cacheDir_ == dir) return;
  cacheDir_ = dir;
  emit cacheDirChanged(dir);
}
