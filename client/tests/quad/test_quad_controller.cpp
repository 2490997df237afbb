// The quad screen's controller and the group dialog's controller on fake ports: saving rules,
// the slot buttons of the dialog, deleting and renaming groups with open slots, the slot finder,
// leaving the tab, and stored documents that do not read.
#include "generated/l10n.h"
#include "quad_fakes.h"
#include "ui/quad/quad_add_controller.h"

using namespace quad_test;

namespace {

QStringList names(const QuadController& c) {
  QStringList out;
  for (const QuadInfos& g : c.quadList()) out << g.name;
  return out;
}

std::unique_ptr<QuadAddController> dialog(Rig& rig, std::optional<QString> oldName) {
  auto d = std::make_unique<QuadAddController>(std::move(oldName), rig.account,
                                               [&rig](const QString& t) { rig.toasts << t; });
  d->onInit();
  return d;
}

QList<int> badges(const QuadAddController& d) {
  QList<int> out;
  for (const QuadDeviceInfo& card : d.cameraList()) out << card.no;
  return out;
}

}  // namespace

class TestQuadController : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { S::load(QStringLiteral("en")); }

  void cleanup() {
    Config::deviceInfos = nullptr;
    Config::conDevices = nullptr;
  }

  // Create, refuse a duplicate (exact, case-sensitive), keep an untrimmed name, edit in place
  // with the same and another name, refuse renaming onto another group.
  void saveRules() {
    Rig rig;
    for (const char* id : {"a", "b", "c"}) rig.addConnected(id);

    auto d = dialog(rig, std::nullopt);
    QVERIFY(!d->canSave());
    d->setName("Home");
    QVERIFY(d->canSave());
    d->addCamera("b");
    QVERIFY(d->createOrUpdateGroup());
    QCOMPARE(Store::read(), doc({group("Home", {{"b", 0}})}));

    auto dup = dialog(rig, std::nullopt);
    dup->setName("Home");
    QVERIFY(!dup->createOrUpdateGroup());
    QCOMPARE(rig.toasts, QStringList{S::current().quadScreen_exists()});
    QCOMPARE(Store::read(), doc({group("Home", {{"b", 0}})}));

    for (const char* name : {"home", " Home ", "   "}) {
      auto other = dialog(rig, std::nullopt);
      other->setName(name);
      QVERIFY2(other->createOrUpdateGroup(), name);
    }
    QCOMPARE(Store::read()["quadInfos"].size(), 4u);
    QCOMPARE(Store::read()["quadInfos"][2]["name"], " Home ");
    QCOMPARE(Store::read()["quadInfos"][3]["devices"], Json::array());

    // Edit keeping the name: replaced in place, cards in the order of the account's list.
    auto edit = dialog(rig, QString("Home"));
    QCOMPARE(edit->name(), QString("Home"));
    QVERIFY(edit->canSave());
    QCOMPARE(badges(*edit), (QList<int>{-1, 0, -1}));
    edit->addCamera("c");
    edit->addCamera("a");
    QVERIFY(edit->createOrUpdateGroup());
    QCOMPARE(Store::read()["quadInfos"][0], group("Home", {{"a", 2}, {"b", 0}, {"c", 1}}));

    // Renaming onto another group is refused; onto a free name it stays at its place.
    auto clash = dialog(rig, QString("Home"));
    clash->setName("home");
    QVERIFY(!clash->createOrUpdateGroup());
    auto rename = dialog(rig, QString("Home"));
    rename->setName("Cellar");
    QVERIFY(rename->createOrUpdateGroup());
    QCOMPARE(Store::read()["quadInfos"][0]["name"], "Cellar");
    QCOMPARE(Store::read()["quadInfos"].size(), 4u);
  }

  // Lowest free slot, a second click frees it, a fifth camera finds none; an entry whose camera
  // the account no longer has is dropped on save.
  void dialogSlots() {
    Rig rig;
    for (const char* id : {"a", "b", "c", "d", "e"}) rig.addConnected(id);
    Store::write(doc({group("G", {{"gone", 0}, {"e", 3}})}));
    auto d = dialog(rig, QString("G"));
    QCOMPARE(badges(*d), (QList<int>{-1, -1, -1, -1, 3}));
    d->addCamera("a");
    d->addCamera("b");
    d->addCamera("c");
    d->addCamera("d");  // 0, 1, 2 and 3 held: nothing
    QCOMPARE(badges(*d), (QList<int>{0, 1, 2, -1, 3}));
    d->addCamera("b");
    d->addCamera("d");
    QCOMPARE(badges(*d), (QList<int>{0, -1, 2, 1, 3}));
    d->addCamera("unknown");
    QVERIFY(d->createOrUpdateGroup());
    QCOMPARE(Store::read(), doc({group("G", {{"a", 0}, {"c", 2}, {"d", 1}, {"e", 3}})}));
  }

  // Before the device list has loaded: an edit cannot save (it would wipe the group's cameras);
  // a new group saves without entries.
  void savingBeforeDeviceListLoaded() {
    Rig rig;
    rig.account->infos = nullptr;
    Store::write(doc({group("G", {{"a", 0}})}));
    auto edit = dialog(rig, QString("G"));
    QVERIFY(edit->cameraList().empty());
    QVERIFY(!edit->canSave());
    QVERIFY(!edit->createOrUpdateGroup());
    QCOMPARE(Store::read(), doc({group("G", {{"a", 0}})}));

    auto create = dialog(rig, std::nullopt);
    create->setName("New");
    QVERIFY(create->createOrUpdateGroup());
    QCOMPARE(Store::read()["quadInfos"][1], group("New", {}));
  }

  // Whatever is stored under the key and does not read is no groups; the next save replaces it.
  void unreadableDocument_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("not json") << "{quadInfos: oops";
    QTest::newRow("not an object") << "[1, 2]";
    QTest::newRow("group without name") << R"({"quadInfos":[{"devices":[]}]})";
    QTest::newRow("element not an object") << R"({"quadInfos":[5]})";
    QTest::newRow("devices not a list") << R"({"quadInfos":[{"name":"x","devices":7}]})";
  }
  void unreadableDocument() {
    QFETCH(QString, text);
    Rig rig;
    rig.addConnected("a");
    Preferences::setString(keyQuadList(), text);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("quad groups: stored document unreadable"));
    auto c = rig.controller();
    QVERIFY(c->quadList().empty());
    auto d = dialog(rig, std::nullopt);
    d->setName("First");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("quad groups: stored document unreadable"));
    QVERIFY(d->createOrUpdateGroup());
    QCOMPARE(Store::read(), doc({group("First", {})}));
  }

  // The first entry for a slot decides; a camera without a binding, a slot without an entry
  // and an entry without a number show the placeholder; nothing without a selection or before
  // the bindings are loaded.
  void slotFinder() {
    Rig rig;
    for (const char* id : {"a", "b", "c"}) rig.addConnected(id);
    Json entries = group("G", {{"a", 3}, {"b", 0}, {"c", 0}, {"gone", 1}})["devices"];
    entries.push_back(Json{{"deviceId", "c"}, {"no", nullptr}});
    entries.push_back(Json{{"deviceId", "c"}, {"no", 7}});
    Store::write(Json{{"quadInfos", {Json{{"name", "G"}, {"devices", entries}}, group("Empty", {})}}});
    auto c = rig.controller();
    for (int no = 0; no < 4; ++no) QVERIFY(!c->slotFor(no));
    c->setCurrentIndex(0);
    auto id = [&](int no) { return c->slotFor(no) ? c->slotFor(no)->deviceId : QString("-"); };
    QCOMPARE((QStringList{id(0), id(1), id(2), id(3)}), (QStringList{"b", "-", "-", "a"}));
    QCOMPARE(c->slotFor(3)->label(), QString("G-3-a"));

    auto bindings = rig.account->bindings;
    rig.account->bindings = nullptr;
    QVERIFY(!c->slotFor(0) && !c->slotFor(3));
    rig.account->bindings = bindings;
    c->setCurrentIndex(1);
    QVERIFY(!c->slotFor(0));
    c->onClose();
  }

  // Deleting a group before, at and after the selection: the selection stays on the same group,
  // its slots keep playing unless it was the deleted one, and the document loses the group.
  void deleteGroup_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("indexAfter");
    QTest::newRow("earlier group") << 2 << 0 << 1;
    QTest::newRow("selected group") << 1 << 1 << -1;
    QTest::newRow("later group") << 0 << 2 << 0;
  }
  void deleteGroup() {
    QFETCH(int, selected);
    QFETCH(int, deleted);
    QFETCH(int, indexAfter);
    Rig rig;
    for (const char* id : {"a", "b", "c"}) rig.addConnected(id);
    // The names hold "-", so joined labels of different slots could collide.
    Store::write(doc({group("x-0", {{"a", 0}}), group("x", {{"b", 0}, {"c", 3}}), group("x-0-a", {{"c", 0}})}));
    auto c = rig.controller();
    c->setCurrentIndex(selected);
    const QString selectedName = c->quadList()[selected].name;
    for (int no = 0; no < 4; ++no) c->openSlot(no);
    const auto openBefore = c->openSlots();
    QVERIFY(!openBefore.empty());
    QVERIFY(waitFor([&] { return rig.plugin->count("startVideo " + openBefore.begin()->deviceId + " 5 1") == 1; }));

    c->deleteGroup(deleted, c->quadList()[deleted].name);
    QCOMPARE(c->currentIndex(), indexAfter);
    QCOMPARE(c->lastIndex(), indexAfter);
    QCOMPARE(c->quadList().size(), 2u);
    QCOMPARE(Store::read()["quadInfos"].size(), 2u);
    if (indexAfter >= 0) {
      QCOMPARE(c->getCurrentQuadInfo()->name, selectedName);
      QCOMPARE(c->openSlots(), openBefore);
      for (const QuadSlotKey& k : openBefore) QVERIFY(Rig::slot(k.groupName, k.no, k.deviceId));
      QCOMPARE(rig.plugin->calls.filter("stopVideo").size(), 0);
    } else {
      QVERIFY(c->openSlots().empty());
      for (const QuadSlotKey& k : openBefore) {
        QVERIFY(!Rig::slot(k.groupName, k.no, k.deviceId));
        QCOMPARE(rig.plugin->count("stopVideo " + k.deviceId), 1);
        QCOMPARE(rig.plugin->count("destroyPlay " + k.deviceId), 1);
      }
    }
    c->onClose();
  }

  // An edit that renames the selected group or moves a camera: the slots the group no longer
  // has close, the others keep playing, and the selection stays.
  void editSelectedGroup() {
    Rig rig;
    for (const char* id : {"a", "b"}) rig.addConnected(id);
    Store::write(doc({group("G", {{"a", 0}, {"b", 1}})}));
    auto c = rig.controller();
    c->setCurrentIndex(0);
    QuadLiveController* b = c->openSlot(1);
    c->openSlot(0);
    QCOMPARE(c->openSlots().size(), 2u);

    Store::write(doc({group("G", {{"a", 2}, {"b", 1}})}));  // a moves from slot 0 to slot 2
    c->loadQuadList();
    QCOMPARE(c->currentIndex(), 0);
    QVERIFY(!Rig::slot("G", 0, "a"));
    QCOMPARE(Rig::slot("G", 1, "b"), b);
    QVERIFY(c->openSlot(2));
    QVERIFY(!c->openSlot(0));

    Store::write(doc({group("Renamed", {{"a", 2}, {"b", 1}})}));
    c->loadQuadList();
    QCOMPARE(c->currentIndex(), 0);
    QVERIFY(c->openSlots().empty());
    QVERIFY(!Rig::slot("G", 1, "b") && !Rig::slot("G", 2, "a"));
    QCOMPARE(c->openSlot(1)->key().groupName, QString("Renamed"));
    c->onClose();
  }

  // Another group closes the slots of the one shown before; leaving the tab closes everything
  // and stops every video and player.
  void selectionAndReset() {
    Rig rig;
    for (const char* id : {"a", "b"}) rig.addConnected(id);
    Store::write(doc({group("A", {{"a", 0}, {"b", 1}}), group("B", {{"a", 3}})}));
    auto c = rig.controller();
    QSignalSpy index(c.get(), &QuadController::currentIndexChanged);
    c->setCurrentIndex(0);
    c->openSlot(0);
    c->openSlot(1);
    c->setCurrentIndex(0);  // the selected card again: nothing
    QCOMPARE(index.size(), 1);
    c->setCurrentIndex(1);
    QVERIFY(!Rig::slot("A", 0, "a") && !Rig::slot("A", 1, "b"));
    QVERIFY(c->openSlot(3));
    rig.plugin->calls.clear();
    c->reset();
    QCOMPARE(c->currentIndex(), -1);
    QCOMPARE(c->lastIndex(), -1);
    QVERIFY(c->openSlots().empty() && !Rig::slot("B", 3, "a"));
    QCOMPARE(rig.plugin->calls.mid(rig.plugin->calls.size() - 2), (QStringList{"stopVideo ", "destroyPlay "}));
    QVERIFY(rig.listeners->attached.empty());
    QCOMPARE(names(*c), (QStringList{"A", "B"}));
  }
};

QTEST_MAIN(TestQuadController)
#include "test_quad_controller.moc"
