// The alert page as a user drives it, against fakes: the strip's item menu while the list changes
// under it or the page goes away, the display of clips and pictures, the calendar and the filter
// by clicks, edit mode's download and delete by clicks, and the names assistive tools read.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>

#include "alert_fakes.h"
#include "menu_driver.h"
#include "config/preferences.h"
#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "ui/alert/alarm_list_model.h"
#include "ui/alert/alert_controller.h"
#include "ui/alert/alert_live_controller.h"
#include "ui/alert/alert_live_view.h"
#include "ui/alert/alert_logic.h"
#include "ui/alert/alert_play_controller.h"
#include "ui/alert/alert_play_view.h"
#include "ui/alert/alert_view.h"
#include "ui/alert/calendar_view.h"
#include "ui/alert/full_screen_flag.h"
#include "utils/path_util.h"

using fakes::alarm;

using fakes::ctsOf;

namespace {

QString nameOf(QWidget* w) {
  QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
  return i ? i->text(QAccessible::Name) : QString();
}

// The items of a list that assistive technology is told are showing, walked as a screen reader
// walks them.
QStringList showingItems(QWidget* list) {
  QStringList out;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
  for (int i = 0; iface && i < iface->childCount(); ++i) {
    QAccessibleInterface* item = iface->child(i);
    if (item && !item->state().invisible && !item->state().offscreen) out << item->text(QAccessible::Name);
  }
  return out;
}
}  // namespace

class TestAlertScreens : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  ControllerRegistry& reg = ControllerRegistry::instance();
  std::unique_ptr<fakes::Services> f_;
  std::unique_ptr<FullScreenFlag> full_;
  std::unique_ptr<QWidget> window_;
  QPointer<AlertLiveView> page_;

  // The page of the doorbell CAM1 on 20250303 in a shown window, its list answered with `first`.
  void openPage(const std::vector<Alarms>& first) {
    f_->api->calendarDays = {"20250301", "20250303"};
    window_ = std::make_unique<QWidget>();
    window_->resize(960, 540);
    auto* layout = new QVBoxLayout(window_.get());
    page_ = new AlertLiveView("CAM1", "20250303", f_->make(), full_.get(), window_.get());
    layout->addWidget(page_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    fakes::AlarmService::answer(f_->api->lists.back(), first);
  }
  AlertLiveController* page() const { return page_->controller(); }
  AlertPlayController* player() const { return page_->player()->controller(); }
  template <class T = QWidget>
  T* find(const QString& name) const {
    T* w = page_->findChild<T*>(name);
    if (!w) qWarning() << "no" << name;
    return w;
  }
  static void click(QWidget* w) {
    QVERIFY(w);
    QTRY_VERIFY(w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  void clickStrip(int row) {
    auto* strip = page_->player()->strip();
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, strip->visualRect(strip->model()->index(row, 0)).center());
  }
  void clickItemMenu(int row) {
    auto* strip = page_->player()->strip();
    const QRect item = strip->visualRect(strip->model()->index(row, 0));
    const QRect button = AlarmItemDelegate::menuButtonRect(item.adjusted(4, 4, -4, -4));
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, button.center());
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    fakes::signedInAlice(dir_);
    Config::deviceInfos = std::make_shared<std::vector<DeviceInfo>>(
        std::vector<DeviceInfo>{fakes::camera("CAM1", 5, {{"soundDetect", "1"}})});
  }
  void init() {
    f_ = std::make_unique<fakes::Services>();
    full_ = std::make_unique<FullScreenFlag>();
  }
  void cleanup() {
    window_.reset();
    reg.remove<AlertPlayController>();
    reg.remove<AlertLiveController>();
    reg.remove<AlertController>();
    f_.reset();
  }

  // ---- the strip's item menu ---------------------------------------------------------------

  // The list changes while the menu is open: the entry chosen acts on the alarm the menu was
  // opened for, wherever it stands now, and on nothing when it is gone.
  void itemMenuActsOnItsAlarm_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("reload");  // a new day's list instead of a removal of the first item
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("downloaded");
    QTest::newRow("delete after a removal above") << "Delete" << false << QStringList{"b"} << QStringList{};
    QTest::newRow("download after a removal above") << "Download" << false << QStringList{} << QStringList{"b"};
    QTest::newRow("delete after a reload without it") << "Delete" << true << QStringList{} << QStringList{};
    QTest::newRow("download after a reload without it") << "Download" << true << QStringList{} << QStringList{};
  }
  void itemMenuActsOnItsAlarm() {
    QFETCH(QString, entry);
    QFETCH(bool, reload);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, downloaded);
    openPage({alarm("a", "5010"), alarm("b", "5010"), alarm("c", "5010")});
    const size_t removalsBefore = f_->api->removals.size();
    bool chosen = false;
    whenMenuShows("alertItemMenu", [&](QMenu* menu) {
      if (reload) {
        page()->initAlertList(page()->selectedDate());
        fakes::AlarmService::answer(f_->api->lists.back(), {alarm("x", "5010"), alarm("c", "5010")});
      } else {
        page()->deleteAlertWhere(0);  // "a" goes: "b" moves up to row 0
      }
      choose(menu, entry);
      chosen = true;
    });
    clickItemMenu(1);  // "b"
    QTRY_VERIFY(chosen);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QStringList removedNow;
    for (size_t i = removalsBefore + (reload ? 0 : 1); i < f_->api->removals.size(); ++i)
      for (const QString& cts : f_->api->removals[i].ctss) removedNow << cts;
    QCOMPARE(removedNow, removed);
    QStringList downloadedNow;
    for (const auto& [url, path] : f_->api->downloads) downloadedNow << QFileInfo(path).completeBaseName().mid(6);
    QCOMPARE(downloadedNow, downloaded);
    if (!removed.isEmpty()) QVERIFY(!ctsOf(page()->shownAlarmList()).contains("b"));
  }

  // The page goes (the tab selects another camera) while the menu is open: nothing is left
  // acting on it, and nothing crashes.
  void itemMenuGoesWithItsPage() {
    openPage({alarm("a", "5010"), alarm("b", "5010")});
    bool done = false;
    whenMenuShows("alertItemMenu", [&](QMenu* shown) {
      // The page may take the menu and its entries with it: hold both by guards only.
      QPointer<QMenu> menu(shown);
      QPointer<QAction> remove(shown->actions().last());
      reg.remove<AlertLiveController>();
      delete page_.data();
      if (menu && menu->isVisible() && remove) remove->trigger();
      done = true;
    });
    clickItemMenu(0);
    QTRY_VERIFY(done);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(f_->api->removals.empty());
    QVERIFY(f_->api->downloads.empty());
  }

  // ---- the display -------------------------------------------------------------------------

  // Clips play in their player's view and are never fetched as pictures: not when another clip
  // opens, not when the player is released; a picture alarm is fetched as a picture.
  void displayFetchesOnlyPictures() {
    openPage({alarm("v1", "5010"), alarm("v2", "5010"), alarm("p", "5010", "CAM1", false)});
    QSignalSpy fetched(page_->player()->display(), &AlertDisplay::pictureRequested);
    clickStrip(0);
    QCOMPARE(f_->players.size(), size_t(1));
    clickStrip(1);
    QCOMPARE(f_->players.size(), size_t(2));
    reg.remove<AlertPlayController>();  // leaving the tab releases the player
    QTRY_VERIFY(player());              // the view binds the next one
    QCOMPARE(fetched.count(), 0);
    clickStrip(2);
    QCOMPARE(fetched.count(), 1);
    QCOMPARE(fetched[0][0].toString(), QStringLiteral("https://127.0.0.1:9/pic/p.jpg"));
  }

  // A player that cannot play says so on the display.
  void displayShowsThePlayersError() {
    openPage({alarm("v1", "5010")});
    clickStrip(0);
    auto* error = find<QLabel>("alertClipError");
    QVERIFY(error && !error->isVisible());
    f_->players[0]->error = QStringLiteral("the video player could not be created");
    f_->players[0]->report(false);
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("Error: the video player could not be created"));
  }

  // ---- calendar and filter -----------------------------------------------------------------

  void calendarByClicks() {
    f_->now = QDateTime(QDate(2025, 3, 3), QTime(12, 0));
    openPage({alarm("a", "5010")});
    auto* calendar = find<CalendarView>("calendarView");
    QVERIFY(!calendar->isVisible());
    click(find("alertDateButton"));
    QTRY_VERIFY(calendar->isVisible());
    const auto cells = calendar->cells();
    QCOMPARE(cells.size(), 7);
    QCOMPARE(cells.first()->date(), QDate(2025, 2, 25));
    QCOMPARE(cells.last()->topLine(), QStringLiteral("Today"));
    QVERIFY(cells.last()->isMarkedSelected());
    QVERIFY(cells.last()->hasDot());  // 20250303 and 20250301 have alarms
    QVERIFY(cells[4]->hasDot());
    QVERIFY(!cells[5]->hasDot());
    QCOMPARE(nameOf(cells.last()), QStringLiteral("Today 3"));

    // A tap on a cell shows that day and closes the calendar.
    const size_t requests = f_->api->lists.size();
    click(cells[4]);
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(page()->selectedDate(), QStringLiteral("20250301"));
    QCOMPARE(f_->api->lists.size(), requests + 1);
    QCOMPARE(f_->api->lists.back().day, QStringLiteral("20250301"));
    QCOMPARE(find<QToolButton>("alertDateButton")->text(), QStringLiteral("Mar.01.2025"));
    fakes::AlarmService::answer(f_->api->lists.back(), {alarm("d", "5012"), alarm("e", "5010")});
    QCOMPARE(page_->player()->strip()->model()->rowCount(), 2);

    // The same day again: closed, nothing asked.
    click(find("alertDateButton"));
    QTRY_VERIFY(calendar->isVisible());
    QVERIFY(cells[4]->isMarkedSelected());
    click(cells[4]);
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(f_->api->lists.size(), requests + 1);

    // A tap on the layer under the panel does not reach the player; the day bar closes it.
    click(find("alertDateButton"));
    QTRY_VERIFY(calendar->isVisible());
    QTest::mouseClick(calendar, Qt::LeftButton, {}, QPoint(calendar->width() / 2, calendar->height() - 10));
    QVERIFY(calendar->isVisible());
    click(find("alertDateButton"));
    QTRY_VERIFY(!calendar->isVisible());
  }

  void filterByClicks() {
    openPage({alarm("m", "5010"), alarm("s", "5012"), alarm("ms", "5013"), alarm("v", "6010")});
    auto* filter = find<QToolButton>("sortPopMenu");
    QVERIFY(filter);
    QCOMPARE(filter->text(), QStringLiteral("All activities"));
    auto pick = [&](const QString& label) {
      bool chosen = false;
      whenMenuShows("sortMenu", [&](QMenu* menu) {
        QStringList labels;
        for (QAction* a : menu->actions()) labels << a->text();
        QCOMPARE(labels, (QStringList{"All activities", "Motion alert", "Sound alert", "Visitor call",
                                      "Anti-removal alert"}));
        choose(menu, label);
        chosen = true;
      });
      click(filter);
      QTRY_VERIFY(chosen);
      QTRY_VERIFY(!QApplication::activePopupWidget());
    };
    pick("Sound alert");
    QCOMPARE(filter->text(), QStringLiteral("Sound alert"));
    QCOMPARE(ctsOf(page()->shownAlarmList()), (QStringList{"s", "ms"}));
    QCOMPARE(page_->player()->strip()->model()->rowCount(), 2);
    pick("Visitor call");
    QCOMPARE(ctsOf(page()->shownAlarmList()), QStringList{"v"});
    pick("All activities");
    QCOMPARE(page_->player()->strip()->model()->rowCount(), 4);
  }

  // ---- edit mode ---------------------------------------------------------------------------

  void editDownloadAndDeleteByClicks() {
    openPage({alarm("a", "5010"), alarm("b", "5010", "CAM1", false), alarm("c", "5010")});
    auto* edit = find<QToolButton>("alertEditSwitch");
    click(edit);
    auto* grid = find<QListView>("alertEditGrid");
    QTRY_VERIFY(grid->isVisible());
    QCOMPARE(edit->text(), QStringLiteral("Cancel"));
    for (int row : {0, 1})
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
    click(find("alertDownload"));
    QCOMPARE(f_->api->downloads.size(), size_t(1));  // "b" has no clip
    QVERIFY(f_->api->downloads[0].second.endsWith("/Temp/alert-a.ts"));
    f_->api->downloadDone[0]();
    QCOMPARE(f_->toasts, QStringList{"Download success!"});
    QCOMPARE(f_->conversions.size(), size_t(1));
    click(find("alertDelete"));
    QCOMPARE(f_->api->removals.size(), size_t(1));
    QCOMPARE(f_->api->removals[0].ctss, (std::vector<QString>{"a", "b"}));
    QCOMPARE(grid->model()->rowCount(), 1);
    QVERIFY(page()->isEditing());
    click(edit);
    QTRY_VERIFY(!grid->isVisible());
  }

  // A screen reader selects a clip through the cell's toggle action, and sees the marks as the
  // cells' selection, however they were set.
  void editGridCellsToggleForAssistiveTechnology() {
    openPage({alarm("a", "5010"), alarm("b", "5010"), alarm("c", "5010")});
    click(find<QToolButton>("alertEditSwitch"));
    auto* grid = find<QListView>("alertEditGrid");
    QTRY_VERIFY(grid->isVisible());
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid);
    QVERIFY(list && list->tableInterface());
    auto cell = [&](int row) { return list->tableInterface()->cellAt(row, 0); };
    auto marks = [&] {
      QList<bool> m;
      for (const Alarms& a : page()->shownAlarmList()) m << a.isSelected->value();
      return m;
    };
    auto shown = [&] {
      QList<bool> m;
      for (int row = 0; row < grid->model()->rowCount(); ++row) m << bool(cell(row)->state().selected);
      return m;
    };
    QVERIFY(cell(1) && cell(1)->actionInterface());
    QVERIFY(cell(1)->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    cell(1)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(marks(), (QList<bool>{false, true, false}));
    click(find("alertSelectAll"));
    QCOMPARE(shown(), (QList<bool>{true, true, true}));
    cell(0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(marks(), (QList<bool>{false, true, true}));
    // A press turns exactly one mark, as before.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 0)).center());
    QCOMPARE(marks(), (QList<bool>{false, true, false}));
    QCOMPARE(shown(), marks());
    click(find("alertDelete"));
    QCOMPARE(f_->api->removals.size(), size_t(1));
    QCOMPARE(f_->api->removals[0].ctss, std::vector<QString>{"b"});
    // Leaving edit mode clears the marks, and the cells say so.
    click(find<QToolButton>("alertEditSwitch"));
    click(find<QToolButton>("alertEditSwitch"));
    QCOMPARE(shown(), (QList<bool>{false, false}));
  }

  // A list that is not on screen tells assistive technology of no item: the edit grid outside
  // edit mode, the strip and the survey in full screen.
  void hiddenListsShowNoItem() {
    f_->api->calendarDays = {"20250303"};
    window_ = std::make_unique<QWidget>();
    window_->resize(960, 540);
    auto* view = new AlertView(f_->make(), full_.get(), window_.get());
    (new QVBoxLayout(window_.get()))->addWidget(view);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    fakes::AlarmService::answer(f_->api->surveys.back(), {alarm("s", "5010", "CAM1", true, "20250303")});
    page_ = view->page();
    QVERIFY(page_);
    fakes::AlarmService::answer(f_->api->lists.back(), {alarm("a", "5010"), alarm("b", "5012")});
    auto* survey = view->findChild<QListView*>("alertSurveyList");
    auto* strip = find<QListView>("alertStrip");
    auto* grid = find<QListView>("alertEditGrid");
    const QStringList stripItems{"Mar.03 10:15", "Mar.03 10:15"};
    QTRY_COMPARE(showingItems(strip), stripItems);
    QCOMPARE(showingItems(survey), QStringList{"Mar.03.2025 10:15"});
    QVERIFY(!grid->isVisible());
    QCOMPARE(showingItems(grid), QStringList{});
    click(find<QToolButton>("alertEditSwitch"));
    QTRY_VERIFY(grid->isVisible());
    QTRY_COMPARE(showingItems(grid), stripItems);
    click(find<QToolButton>("alertEditSwitch"));
    QTRY_VERIFY(!grid->isVisible());
    QCOMPARE(showingItems(grid), QStringList{});
    full_->set(true);
    QTRY_VERIFY(!strip->isVisible());
    QCOMPARE(showingItems(strip), QStringList{});
    QCOMPARE(showingItems(survey), QStringList{});
    full_->set(false);
    QTRY_COMPARE(showingItems(strip), stripItems);
  }

  // ---- names -------------------------------------------------------------------------------

  void everyControlHasAName() {
    openPage({alarm("a", "5010")});
    clickStrip(0);
    f_->players[0]->report(true);
    const QList<std::pair<QString, QString>> table{
        {"alertPlayPause", "Pause"},  {"alertScreenshot", "Screenshot"}, {"alertSpeaker", "Sound off"},
        {"alertFullScreen", "Full screen"}, {"speedPopMenu", "Speed X1"},   {"alertEditSwitch", "Edit"},
        {"alertDateButton", "Mar.03.2025"}, {"sortPopMenu", "All activities"},
    };
    for (const auto& [object, name] : table) QCOMPARE(nameOf(find(object)), name);
    click(find("alertEditSwitch"));
    QCOMPARE(nameOf(find("alertEditSwitch")), QStringLiteral("Cancel"));
    QCOMPARE(nameOf(find("alertDownload")), QStringLiteral("Download"));
    QCOMPARE(nameOf(find("alertDelete")), QStringLiteral("Delete"));
    QCOMPARE(nameOf(find("alertSelectAll")), QStringLiteral("Select all"));
    full_->set(true);
    QCOMPARE(nameOf(find("alertExitFullScreen")), QStringLiteral("Exit full screen"));
    full_->set(false);
  }
};

QTEST_MAIN(TestAlertScreens)
#include "test_alert_screens.moc"
