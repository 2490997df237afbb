// The settings dialog (download location picked, kept on cancel, stored; the photo and video
// folders made and opened) and the about dialog (name, version, links opened only when https).
#include <QAccessible>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "config/config.h"
#include "config/env.h"
#include "config/preferences.h"
#include "config/url.h"
#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "ui/about/about_controller.h"
#include "ui/about/about_dialog.h"
#include "ui/common/modal_sheet.h"
#include "ui/setting/setting_controller.h"
#include "ui/setting/setting_dialog.h"
#include "utils/path_util.h"
#include "utils/url_launcher.h"


class TestSettingAbout : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QWidget window_;
  QList<QUrl> opened_;

  ModalSheet* openSettings() {
    ModalSheet* sheet = SettingDialog::show(&window_);
    return sheet;
  }
  QString shownLocation(ModalSheet* sheet) { return sheet->findChild<QLabel*>("cacheDirText")->toolTip(); }

  QFileDialog* clickChange(ModalSheet* sheet) {
    QTest::mouseClick(sheet->findChild<QPushButton*>("changeButton"), Qt::LeftButton);
    QFileDialog* picker = nullptr;
    const auto found = [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) picker = d;
      return picker != nullptr;
    };
    if (!QTest::qWaitFor(found, 5000)) return nullptr;
    return picker;
  }

 private slots:
  void initTestCase() {
    // The default cache folder is made from the working folder, which other tests share: this
    // test gets one of its own.
    QVERIFY(QDir::setCurrent(dir_.path()));
    Preferences::open(dir_.filePath("prefs.ini"));
    S::load("en");
    SettingController::useNativePicker = false;
    UrlLauncher::opener = [this](const QUrl& url) {
      opened_ << url;
      return true;
    };
    window_.resize(960, 540);
    window_.show();
    Config::userName = QStringLiteral("bob@example.com");
  }

  void init() { opened_.clear(); }

  // First use shows the default; a pick is shown and stored (also after reopening); a cancel keeps
  // the value and stores it again.
  void changeLocationRoundTrip() {
    Preferences::remove(PathUtil::appCacheDir());
    QVERIFY(QDir().mkpath(Config::defaultCacheDir()));  // the picker starts in it when it exists
    ModalSheet* sheet = openSettings();
    QCOMPARE(shownLocation(sheet), Config::defaultCacheDir());

    const QString picked = dir_.filePath("downloads");
    QVERIFY(QDir().mkpath(picked));
    QFileDialog* picker = clickChange(sheet);
    QVERIFY(picker);
    QCOMPARE(picker->labelText(QFileDialog::Accept), S::current().common_confirm());
    QCOMPARE(QDir(picker->directory()).absolutePath(), QDir(Config::defaultCacheDir()).absolutePath());
    picker->setDirectory(dir_.path());
    picker->selectFile(picked);
    QMetaObject::invokeMethod(picker, "accept");
    QTRY_COMPARE(shownLocation(sheet), picked);
    QCOMPARE(Preferences::getString(PathUtil::appCacheDir()), picked);

    sheet->close();
    QTRY_VERIFY(!ControllerRegistry::instance().isRegistered<SettingController>());
    sheet = openSettings();
    QCOMPARE(shownLocation(sheet), picked);

    Preferences::remove(PathUtil::appCacheDir());
    picker = clickChange(sheet);
    QVERIFY(picker);
    picker->reject();
    QTRY_COMPARE(Preferences::getString(PathUtil::appCacheDir()), picked);
    QCOMPARE(shownLocation(sheet), picked);

    sheet->close();
  }

  // A location wider than its label is cut on one line with an ellipsis: the start of the path,
  // then "…", within the label's width; the whole path is the tooltip. One that fits stands whole.
  void longLocationIsElided() {
    const QString longPath = dir_.filePath(QString(40, QLatin1Char('d')) + "/" + QString(40, QLatin1Char('e')) + "/" +
                                           QString(40, QLatin1Char('f')) + "/" + QString(40, QLatin1Char('g')));
    Preferences::setString(PathUtil::appCacheDir(), longPath);
    ModalSheet* sheet = openSettings();
    auto* label = sheet->findChild<QLabel*>("cacheDirText");
    QVERIFY(QTest::qWaitForWindowExposed(label->window()));
    QVERIFY(label->fontMetrics().horizontalAdvance(longPath) > label->width());
    const QString shown = label->text();
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    QVERIFY(shown.size() > 1);
    QVERIFY(longPath.startsWith(shown.chopped(1)));
    QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->width());
    QVERIFY(!label->wordWrap());
    QCOMPARE(label->toolTip(), longPath);
    sheet->close();

    Preferences::setString(PathUtil::appCacheDir(), QStringLiteral("/tmp/x"));
    sheet = openSettings();
    QCOMPARE(sheet->findChild<QLabel*>("cacheDirText")->text(), QStringLiteral("/tmp/x"));
    QAccessibleInterface* close = QAccessible::queryAccessibleInterface(sheet->findChild<QWidget*>("settingClose"));
    QVERIFY(!close->text(QAccessible::Name).isEmpty());
    QCOMPARE(close->text(QAccessible::Name), sheet->findChild<QWidget*>("settingClose")->toolTip());
    sheet->close();
  }

  // "Go to check" makes the user's image / record folder below the location and opens it.
  void goToCheckOpensTheUsersFolders() {
    Preferences::setString(PathUtil::appCacheDir(), dir_.filePath("root"));
    ModalSheet* sheet = openSettings();
    QTest::mouseClick(sheet->findChild<QPushButton*>("checkPhotoButton"), Qt::LeftButton);
    QTest::mouseClick(sheet->findChild<QPushButton*>("checkVideoButton"), Qt::LeftButton);
    const QString image = dir_.filePath("root/bob@example.com/image/");
    const QString record = dir_.filePath("root/bob@example.com/record/");
    QVERIFY(QFileInfo(image).isDir());
    QVERIFY(QFileInfo(record).isDir());
    QCOMPARE(opened_, (QList<QUrl>{QUrl::fromLocalFile(image), QUrl::fromLocalFile(record)}));

    // A location whose folder cannot be made opens nothing.
    QFile blocker(dir_.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences::setString(PathUtil::appCacheDir(), dir_.filePath("blocker"));
    opened_.clear();
    QTest::mouseClick(sheet->findChild<QPushButton*>("checkPhotoButton"), Qt::LeftButton);
    QVERIFY(opened_.isEmpty());
    sheet->close();
  }

  void aboutShowsNameVersionAndOpensHttpsLinks_data() {
    QTest::addColumn<QString>("agreement");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://cloud.example/terms?lang=en" << true;
    QTest::newRow("http") << "http://cloud.example/terms" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("absent") << QString() << false;
  }

  void aboutShowsNameVersionAndOpensHttpsLinks() {
    QFETCH(QString, agreement);
    QFETCH(bool, opens);
    Url::agreementUrl = agreement;
    Url::privacyUrl = QStringLiteral("https://cloud.example/privacy");
    ModalSheet* sheet = AboutNimbraDialog::show(&window_);
    QCOMPARE(sheet->findChild<QLabel*>("aboutAppName")->text(), Env::config().name);
    QCOMPARE(sheet->findChild<QLabel*>("aboutAppVersion")->text(), QStringLiteral("1.0.14.0"));
    QTest::mouseClick(sheet->findChild<QPushButton*>("agreementLink"), Qt::LeftButton);
    QTest::mouseClick(sheet->findChild<QPushButton*>("privacyLink"), Qt::LeftButton);
    QList<QUrl> expected;
    if (opens) expected << QUrl(agreement);
    expected << QUrl(Url::privacyUrl);
    QCOMPARE(opened_, expected);
    auto* close = sheet->findChild<QWidget*>("aboutClose");
    QVERIFY(!QAccessible::queryAccessibleInterface(close)->text(QAccessible::Name).isEmpty());

    // A click outside the box closes the dialog.
    QPointer<ModalSheet> alive(sheet);
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(2, 2));
    QTRY_VERIFY(!alive);
    QVERIFY(!ControllerRegistry::instance().isRegistered<AboutNimbraController>());
  }
};

QTEST_MAIN(TestSettingAbout)
#include "test_setting_about.moc"
