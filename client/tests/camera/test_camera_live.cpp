// The Camera tab's controller on its live plug-in and connection ports, against the scripted
// plug-in loaded through the real host layer: what reaches the plug-in for a selection and the
// controls, and how its events come back (states, frames, lens focus).
#include <QtTest>

#include "camera_fakes.h"
#include "fake_plugin.h"
#include "generated/l10n.h"
#include "ui/camera/camera_ports_live.h"
#include "utils/device_utils.h"

using fake::EncodableValue;
using fake::map;
using fake::str;
using namespace camera_test;

namespace {
EncodableValue i32(int v) { return EncodableValue(int32_t{v}); }
qint64 intArg(const fake::Call& c, const char* key) {
  const EncodableValue* v = nimbra::host::FindKey(c.args, key);
  return v && v->AsInteger() ? *v->AsInteger() : -1;
}
}  // namespace

class TestCameraLive : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    S::load(QStringLiteral("en"));
    QVERIFY(fake::load());
    bool opened = false;
    NimbraP2p::p2pInit({.onValue = [&](qint64) { opened = true; }});
    QVERIFY(fake::waitFor([&] { return opened; }));
    NimbraP2p::registerMsgCallback(DeviceUtils::msgCallback());
  }

  void selectionAndControlsReachThePlugin() {
    fake::reset();
    fake::script("preparePlay", i32(42));
    auto account = std::make_shared<FakeAccount>();
    account->add({.id = "camL", .qualities = "2:a:b:,5:c:d:", .capability = {{"ptz", "1"}}});
    CameraController controller({CameraPortsLive::plugin(), CameraPortsLive::connections(), account, {}},
                                {std::chrono::milliseconds(30), std::chrono::milliseconds(30),
                                 std::chrono::milliseconds(1000)});
    const int msgListeners = NimbraP2p::msgCallbackCount();
    controller.onInit();
    QCOMPARE(NimbraP2p::msgCallbackCount(), msgListeners + 1);

    // The connection manager's state reaches the controller (cards rebuild, click rule passes).
    QSignalSpy cards(&controller, &CameraController::cardStatesChanged);
    QVERIFY(fake::emitState("camL", 10, 2));
    QVERIFY(fake::waitFor([&] { return controller.connectStateOf("camL") == 10; }));
    QVERIFY(!cards.isEmpty());
    QCOMPARE(controller.isDualLens(), false);

    controller.onCardClick("camL");
    QVERIFY(fake::waitFor([&] { return controller.isPlaying(); }));
    QCOMPARE(controller.textureId(), 42);
    QVERIFY(fake::waitCalls("startVideo", 1));
    const fake::Call start = fake::calls("startVideo").front();
    QCOMPARE(start.text("deviceId"), QString("camL"));
    QCOMPARE(intArg(start, "quality"), 5);
    QCOMPARE(intArg(start, "isMute"), 0);

    // A video frame of the selected camera ends the loading indicator; its lens answer sets focus.
    QVERIFY(controller.isVideoLoading());
    QVERIFY(fake::emitEvent(map({{"pSN", str("camL")}, {"avType", i32(1)}}), "nimbra_av_callback"));
    QVERIFY(fake::waitFor([&] { return !controller.isVideoLoading(); }));
    QVERIFY(fake::emitEvent(map({{"pSN", str("camL")}, {"nMsgType", i32(279)}, {"pMsg", str("1")}})));
    QVERIFY(fake::waitFor([&] { return controller.isFocus(); }));

    // A reconnect's state 10 restarts the video of the playing camera.
    QVERIFY(fake::emitState("camL", 10, 2));
    QVERIFY(fake::waitCalls("startVideo", 2));

    controller.ptzControl(1);
    controller.ptzControl(0);
    controller.mute();
    controller.changeQuality(2);
    QVERIFY(fake::waitCalls("changeQuality", 1));
    const auto ptz = fake::calls("ptzControl");
    QCOMPARE(ptz.size(), size_t(2));
    QCOMPARE(intArg(ptz[0], "cmd"), 1);
    QCOMPARE(intArg(ptz[1], "cmd"), 0);
    const EncodableValue* oneStep = nimbra::host::FindKey(ptz[0].args, "bOneStep");
    QVERIFY(oneStep && oneStep->Get<bool>() && !*oneStep->Get<bool>());
    QCOMPARE(fake::calls("stopAudio").size(), size_t(1));
    QCOMPARE(intArg(fake::calls("changeQuality").front(), "quality"), 2);

    controller.reset();
    QVERIFY(fake::waitCalls("destroyPlay", 1));
    QCOMPARE(fake::calls("destroyPlay").back().text("deviceId"), QString(""));
    controller.onClose();
    QCOMPARE(NimbraP2p::msgCallbackCount(), msgListeners);
  }
};

QTEST_MAIN(TestCameraLive)
#include "test_camera_live.moc"
