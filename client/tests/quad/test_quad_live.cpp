// One live slot on fake ports: when it may play and how it starts, the delayed preparation
// cancelled by a close, the player destroyed on every close, sound moving between the slots of a
// group, reconnects, and the viewing-time limit.
#include "generated/l10n.h"
#include "quad_fakes.h"

using namespace quad_test;
using namespace std::chrono_literals;

namespace {

// A slot of group "G" registered as the quad screen does, closed by the fixture's end.
struct Slots {
  Rig& rig;
  std::vector<QuadSlotKey> keys;
  explicit Slots(Rig& r) : rig(r) {}
  ~Slots() {
    for (const QuadSlotKey& k : keys) ControllerRegistry::instance().remove<QuadLiveController>(k.tag());
  }
  QuadLiveController* open(int no, const QString& id, std::vector<Quad> devices = {}) {
    QuadSlotKey key{"G", no, id};
    keys.push_back(key);
    return ControllerRegistry::instance().put<QuadLiveController>(
        [&, key, devices] { return std::make_unique<QuadLiveController>(rig.ports(), key, devices, rig.timing); },
        key.tag());
  }
  void close(QuadLiveController* s) { ControllerRegistry::instance().remove<QuadLiveController>(s->key().tag()); }
};

// Opens a connected reference camera after the slot under test and waits for its preparation:
// the slots opened before it have passed their delay by then. The reference's calls are dropped.
void passPrepareDelay(Rig& rig, Slots& cells) {
  rig.addConnected("ref");
  QuadLiveController* ref = cells.open(3, "ref");
  QVERIFY(waitFor([&] { return rig.plugin->calls.contains("preparePlay ref"); }));
  cells.close(ref);
  rig.plugin->calls.removeIf([](const QString& c) { return c.contains(" ref"); });
}

Quad entry(const char* id, int no) {
  Quad q;
  q.deviceId = id;
  q.no = no;
  return q;
}

}  // namespace

class TestQuadLive : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { S::load(QStringLiteral("en")); }

  // canPlay is decided from type, cloud state and connection state; what a slot does at once.
  void startByTypeAndState_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("online");
    QTest::addColumn<int>("state");  // 0: none reported
    QTest::addColumn<bool>("canPlay");
    QTest::addColumn<QStringList>("firstCalls");
    QTest::newRow("connected camera") << 3 << "2" << 10 << true << QStringList{"preparePlay cam", "startVideo cam 5 1"};
    QTest::newRow("not connected") << 3 << "2" << 1 << false << QStringList{};
    QTest::newRow("offline, connected") << 3 << "1" << 10 << false << QStringList{};
    QTest::newRow("battery, online") << 4 << "2" << 0 << true << QStringList{};
    QTest::newRow("battery, offline") << 5 << "1" << 0 << false << QStringList{};
  }
  void startByTypeAndState() {
    QFETCH(int, type);
    QFETCH(QString, online);
    QFETCH(int, state);
    QFETCH(bool, canPlay);
    QFETCH(QStringList, firstCalls);
    Rig rig;
    rig.account->add(Camera{.id = "cam", .deviceType = type, .online = online});
    if (state) rig.connections->states["cam"] = state;
    Slots cells(rig);
    QuadLiveController* s = cells.open(0, "cam");
    QCOMPARE(s->canPlay(), canPlay);
    QCOMPARE(s->isVideoLoading(), canPlay);
    QCOMPARE(s->isMuted(), true);
    QCOMPARE(s->streamQuality(), 5);
    QCOMPARE(rig.listeners->attached.count(s), 1u);
    QCOMPARE(rig.connections->calls, (type >= 4 && canPlay) ? QStringList{"connect cam"} : QStringList{});
    if (!firstCalls.isEmpty()) {
      QVERIFY(waitFor([&] { return s->isPlaying(); }));
      QCOMPARE(s->textureId(), 7);
      QVERIFY(s->countdownRunning());
    } else {
      passPrepareDelay(rig, cells);  // nothing may have started meanwhile
    }
    QCOMPARE(rig.plugin->calls, firstCalls);

    // Play and quality do nothing on a slot that cannot play; sound asks for a video first.
    if (!canPlay) {
      s->play();
      s->changeQuality(2);
      s->mute();
      QCOMPARE(rig.plugin->calls, QStringList{});
      QCOMPARE(rig.toasts, QStringList{S::current().play_msg_not_play()});
    }
    cells.close(s);
    QVERIFY(rig.listeners->attached.empty());
    QCOMPARE(rig.connections->calls.contains("disconnect cam"), type >= 4);
  }

  // Closed before its delayed preparation: nothing reaches the plug-in, also later. Closed while
  // the answer is on its way, or after its video was stopped by its button: the player goes.
  void closeCancelsAndDestroys() {
    Rig rig;
    rig.addConnected("a");
    Slots cells(rig);
    QuadLiveController* early = cells.open(0, "a");
    QVERIFY(early->preparePending());
    cells.close(early);
    passPrepareDelay(rig, cells);
    QCOMPARE(rig.plugin->calls, QStringList{});

    rig.plugin->holdPrepare = true;
    QuadLiveController* pending = cells.open(0, "a");
    QVERIFY(waitFor([&] { return rig.plugin->heldPrepares.size() == 1; }));
    cells.close(pending);
    rig.plugin->releasePrepare();  // the answer after the close starts nothing
    QCOMPARE(rig.plugin->calls, (QStringList{"preparePlay a", "destroyPlay a"}));

    rig.plugin->holdPrepare = false;
    rig.plugin->calls.clear();
    QuadLiveController* stopped = cells.open(1, "a");
    QVERIFY(waitFor([&] { return stopped->isPlaying(); }));
    stopped->play();
    QVERIFY(!stopped->isPlaying() && !stopped->countdownRunning());
    cells.close(stopped);
    QCOMPARE(rig.plugin->calls,
             (QStringList{"preparePlay a", "startVideo a 5 1", "stopVideo a", "destroyPlay a"}));
  }

  // Exactly one slot of the group holds the sound; a slot that starts video shows itself muted.
  void soundMovesBetweenSlots() {
    Rig rig;
    for (const char* id : {"a", "b", "c"}) rig.addConnected(id);
    Slots cells(rig);
    const std::vector<Quad> devices{entry("a", 0), entry("b", 1), entry("c", 2), entry("unopened", 3)};
    QuadLiveController* a = cells.open(0, "a", devices);
    QuadLiveController* b = cells.open(1, "b", devices);
    QuadLiveController* c = cells.open(2, "c", devices);
    QVERIFY(waitFor([&] { return a->isPlaying() && b->isPlaying() && c->isPlaying(); }));
    rig.plugin->calls.clear();

    a->mute();
    QCOMPARE(rig.plugin->calls, QStringList{"startAudio a"});
    c->mute();
    QCOMPARE(rig.plugin->calls, (QStringList{"startAudio a", "startAudio c", "stopAudio a"}));
    QVERIFY(a->isMuted() && b->isMuted() && !c->isMuted());

    // Restarting c's video (stop, play) starts it without sound again.
    rig.plugin->calls.clear();
    c->play();
    c->play();
    QCOMPARE(rig.plugin->calls, (QStringList{"stopVideo c", "startVideo c 5 1", "stopAudio c"}));
    QVERIFY(c->isMuted());
  }

  // A reconnect of a playing slot resumes its video at once with a new countdown; a camera that
  // connects after the slot started gets its player and plays.
  void reconnect() {
    Rig rig;
    rig.timing.tick = 20ms;
    rig.addConnected("a");
    rig.account->add(Camera{.id = "late"});
    Slots cells(rig);
    QuadLiveController* a = cells.open(0, "a");
    QVERIFY(waitFor([&] { return a->countdown() < 590; }));
    a->mute();
    rig.plugin->calls.clear();
    a->onStateChange("a", 6);
    a->onStateChange("other", 10);
    QCOMPARE(rig.plugin->calls, QStringList{});
    a->onStateChange("a", 10);
    QCOMPARE(rig.plugin->calls, (QStringList{"startVideo a 5 1", "stopAudio a"}));
    QVERIFY(a->isMuted());
    QVERIFY(a->countdown() >= 599 && a->countdownRunning());
    QVERIFY(!a->preparePending());

    QuadLiveController* late = cells.open(1, "late");
    QVERIFY(!late->canPlay() && !late->isVideoLoading());
    rig.connections->states["late"] = 10;
    late->onStateChange("late", 10);
    QVERIFY(late->canPlay() && late->isVideoLoading());
    QVERIFY(waitFor([&] { return late->isPlaying(); }));
    QVERIFY(rig.plugin->calls.contains("startVideo late 5 1"));
    late->avCallback(QString("late"), 0);
    QVERIFY(late->isVideoLoading());
    late->avCallback(QString("late"), 1);
    QVERIFY(!late->isVideoLoading());
  }

  // A battery camera plays once its wake-up connect reports state 10.
  void batteryCameraStartsOnStateTen() {
    Rig rig;
    rig.account->add(Camera{.id = "bat", .deviceType = 4});
    Slots cells(rig);
    QuadLiveController* s = cells.open(0, "bat");
    QCOMPARE(rig.connections->calls, QStringList{"connect bat"});
    s->onStateChange("bat", 10);
    QVERIFY(waitFor([&] { return s->isPlaying(); }));
    QCOMPARE(rig.plugin->calls, (QStringList{"preparePlay bat", "startVideo bat 5 1"}));
  }

  // Relayed: the limit runs out, the video stops and the panel says so; "Continue" starts again
  // from 600. Direct: no countdown and no panel.
  void viewingTimeLimit() {
    Rig rig;
    rig.timing.tick = 1ms;
    rig.addConnected("relay");
    rig.addConnected("direct");
    rig.connections->modes["direct"] = 1;
    Slots cells(rig);
    QuadLiveController* r = cells.open(0, "relay");
    QuadLiveController* d = cells.open(1, "direct");
    QVERIFY(waitFor([&] { return r->isPlaying() && d->isPlaying(); }));
    QVERIFY(!d->countdownRunning() && !d->showStopTips());
    QVERIFY(waitFor([&] { return r->showStopTips(); }));
    QVERIFY(waitFor([&] { return !r->isPlaying(); }, 15000));
    QCOMPARE(r->countdown(), 0);
    QVERIFY(!r->countdownRunning() && r->showStopTips());
    QVERIFY(rig.plugin->calls.contains("stopVideo relay"));
    rig.plugin->calls.clear();
    r->continuePlay();
    QVERIFY(r->isPlaying());
    QCOMPARE(rig.plugin->calls, QStringList{"startVideo relay 5 1"});
    QVERIFY(r->countdown() >= 590 && r->countdownRunning());

    r->changeQuality(2);
    QCOMPARE(r->streamQuality(), 2);
    QCOMPARE(r->qualityMenu(), (std::vector<int>{5, 2}));
    QVERIFY(rig.plugin->calls.contains("changeQuality relay 2"));
  }
};

QTEST_MAIN(TestQuadLive)
#include "test_quad_live.moc"
