// Saves a picture of the alert tab against the cloud simulator: the survey, the first camera's
// page with its first clip playing (and the calendar or the edit grid open when asked). Run
// inside a network namespace on a display:
//   scripts/in-netns scripts/in-xvfb alert_page_shot out.png [calendar|edit]
#include <QApplication>
#include <QListView>
#include <QTemporaryDir>

#include "alert_sim_session.h"
#include "config/theme.h"
#include "generated/l10n.h"
#include "kit/scale.h"
#include "ui/alert/alert_controller.h"
#include "ui/alert/alert_live_controller.h"
#include "ui/alert/alert_live_view.h"
#include "ui/alert/alert_play_controller.h"
#include "ui/alert/alert_play_view.h"
#include "ui/alert/alert_view.h"
#include "ui/alert/full_screen_flag.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    qCritical("usage: alert_page_shot out.png");
    return 2;
  }
  Theme::apply(app);
  S::load(QStringLiteral("en"));
  QTemporaryDir dir;
  std::unique_ptr<cloudsim::CloudSim> sim;
  if (const QString failure = startSimSession(dir.path(), sim); !failure.isEmpty()) {
    qCritical() << failure;
    return 1;
  }
  FullScreenFlag flag;
  const QSize size(1200, 675);
  Scale::instance().setWindowSize(size);
  AlertView view(AlertServices::standard({}), &flag);
  view.resize(size);
  view.show();
  AlertController* tab = view.controller();
  const bool ready = waitFor([&] {
    return !tab->isLoading() && view.page() && !view.page()->controller()->shownAlarmList().empty();
  });
  if (!ready) {
    qCritical("the survey or the day list did not arrive");
    return 1;
  }
  AlertLiveController* page = view.page()->controller();
  AlertPlayController* player = view.page()->player()->controller();
  player->open(*page, 0);
  const QString extra = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  if (extra == QLatin1String("calendar")) page->tonggleChangeDatePop();
  if (extra == QLatin1String("edit")) {
    page->toggleEdit();
    page->select(0);
  }
  // Thumbnails and the first frames.
  waitFor([&] { return player->isPlaying(); });
  QDeadlineTimer settle(2500);
  waitFor([&] { return settle.hasExpired(); }, 3000);
  if (!view.grab().save(QString::fromLocal8Bit(argv[1]))) return 1;
  return 0;
}
