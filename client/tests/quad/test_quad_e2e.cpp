// The quad screen end to end: the client signs in to the cloud simulator, the real plug-in,
// device connection and P2P libraries connect four camera simulators through the rendezvous
// simulator; the user builds a group of the four in the group dialog and watches them in the four
// slots, moves the sound between slots, and leaves the tab, after which the plug-in holds no
// player. Runs in its own network namespace under a virtual display. NIMBRA_SCREENSHOT=path saves
// the window while all four slots show their pictures.
#include <QtTest>
#include <set>

#include "kit/controller_registry.h"
#include "quad_world.h"
#include "texture_view.h"
#include "ui/common/modal_sheet.h"
#include "ui/quad/quad_add_dialog.h"
#include "ui/quad/quad_controller.h"
#include "ui/quad/quad_group_card.h"
#include "ui/quad/quad_live_view.h"

using quad_world::kCameras;

namespace {
constexpr int kLong = 60000;
constexpr int kVideoStart = 0x100;
constexpr int kVideoStop = 0x102;
constexpr int kAudioStart = 0x104;
constexpr int kAudioStop = 0x106;

// Distinct colours in a sample of the picture: a test pattern has many, a blank frame one.
int colourCount(const QImage& image) {
  std::set<QRgb> seen;
  for (int y = 0; y < image.height(); y += qMax(1, image.height() / 40))
    for (int x = 0; x < image.width(); x += qMax(1, image.width() / 40)) seen.insert(image.pixel(x, y) & 0xF0F0F0);
  return static_cast<int>(seen.size());
}
}  // namespace

class TestQuadE2e : public QObject {
  Q_OBJECT
  std::unique_ptr<quad_world::World> world_;

  // The last sound command a camera received (0: none).
  int lastAudio(const QString& id) const {
    const QList<int> all = world_->types(id);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (*it == kAudioStart || *it == kAudioStop) return *it;
    return 0;
  }
  template <class T = QWidget>
  T* find(const QString& name) const {
    return world_->window()->findChild<T*>(name);
  }
  QuadLiveView* live(int no) const { return find<QuadLiveView>(QStringLiteral("quadLiveView%1").arg(no)); }
  void click(QWidget* w) {
    QVERIFY(w);
    QTRY_VERIFY(w->isVisible() && !w->size().isEmpty());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  // Cameras whose player the plug-in prepared and has not destroyed, from its log.
  QStringList openPlayers() const {
    QFile log(world_->dir() + "/r_log_file.log");
    if (!log.open(QIODevice::ReadOnly)) return {"no log"};
    QStringList open;
    for (const QByteArray& line : log.readAll().split('\n')) {
      const int prepare = line.indexOf("APP_preparePlay:");
      const int destroy = line.indexOf("APP_destroyPlay:");
      if (prepare >= 0) {
        const QString id = QString::fromUtf8(line.mid(prepare + 16).split(',').first()).trimmed();
        if (!open.contains(id)) open << id;
      } else if (destroy >= 0) {
        const QString id = QString::fromUtf8(line.mid(destroy + 16)).trimmed();
        if (id.isEmpty()) open.clear();
        else open.removeAll(id);
      }
    }
    return open;
  }

 private slots:
  void initTestCase() {
    world_ = std::make_unique<quad_world::World>(quad_world::World::Paths{
        RENDEZVOUS_PATH, CAMERA_SIM_PATH, CLOUDSIM_PATH, PLUGIN_PATH, E2E_FIXTURE});
    QCOMPARE(world_->start(10, 4), QString());
  }

  void cleanupTestCase() {
    QVERIFY(world_->closePlugin(kLong));
    world_.reset();
  }

  void groupOfFourPlaysAndLeavesNoPlayer() {
    QCOMPARE(world_->signIn(kLong), QString());

    // The Quad screen tab; a group of the four, built in the dialog.
    click(find("homeTab1"));
    QTRY_VERIFY(find("quadCreateGroup") && find("quadCreateGroup")->isVisible());
    click(find("quadCreateGroup"));
    auto* sheet = world_->window()->findChild<ModalSheet*>();
    QVERIFY(sheet);
    for (int i = 0; i < kCameras.size(); ++i) {
      click(sheet->findChild<QuadItem*>("quadItem_" + kCameras[i]));
      QTRY_COMPARE(sheet->findChild<QuadItem*>("quadItem_" + kCameras[i])->badgeText(), QString::number(i + 1));
    }
    QTest::keyClicks(sheet->findChild<QLineEdit*>("quadGroupNameField"), "All four");
    click(sheet->findChild<QPushButton*>("quadAddDone"));
    QTRY_VERIFY(!world_->window()->findChild<ModalSheet*>());
    QTRY_VERIFY(find<QuadGroupCard>("quadGroupCard0"));
    click(find<QuadGroupCard>("quadGroupCard0"));

    // Each slot plays its own camera: the camera got a video start and the slot shows a picture.
    for (int no = 0; no < 4; ++no) {
      QTRY_VERIFY(live(no));
      QCOMPARE(live(no)->controller()->deviceId(), kCameras[no]);
      QTRY_VERIFY_WITH_TIMEOUT(world_->types(kCameras[no]).contains(kVideoStart), kLong);
    }
    for (int no = 0; no < 4; ++no) {
      auto* texture = live(no)->findChild<nimbra::host::TextureView*>();
      QVERIFY(texture);
      QTRY_VERIFY_WITH_TIMEOUT(!texture->picture().isNull() && colourCount(texture->picture()) > 8, kLong);
      QTRY_VERIFY_WITH_TIMEOUT(!live(no)->controller()->isVideoLoading(), kLong);
    }
    if (const QByteArray shot = qgetenv("NIMBRA_SCREENSHOT"); !shot.isEmpty()) {
      QVERIFY(world_->window()->grab().save(QString::fromLocal8Bit(shot)));
    }

    // Sound on in slot 0, then in slot 2: slot 0's camera is told to stop, slot 2's to start.
    click(live(0)->findChild<QPushButton*>("quadSoundButton"));
    QTRY_COMPARE_WITH_TIMEOUT(lastAudio(kCameras[0]), kAudioStart, 10000);
    click(live(2)->findChild<QPushButton*>("quadSoundButton"));
    QTRY_COMPARE_WITH_TIMEOUT(lastAudio(kCameras[2]), kAudioStart, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(lastAudio(kCameras[0]), kAudioStop, 10000);
    int holders = 0;
    for (const QString& id : kCameras) holders += lastAudio(id) == kAudioStart ? 1 : 0;
    QCOMPARE(holders, 1);
    QVERIFY(live(0)->controller()->isMuted() && !live(2)->controller()->isMuted());

    // Leaving the tab closes the slots; every player the plug-in prepared is destroyed.
    click(find("homeTab0"));
    QTRY_VERIFY(ControllerRegistry::instance().find<QuadController>()->openSlots().empty());
    QTRY_COMPARE_WITH_TIMEOUT(openPlayers(), QStringList{}, 20000);
    for (const QString& id : kCameras) QTRY_VERIFY_WITH_TIMEOUT(world_->types(id).contains(kVideoStop), 10000);
  }
};

QTEST_MAIN(TestQuadE2e)
#include "test_quad_e2e.moc"
