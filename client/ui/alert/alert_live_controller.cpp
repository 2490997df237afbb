/*
 * Keeps the alarms of one camera for one day and carries out what the page asks: change the day,
 * filter by type, mark, remove, download. Answers from the alarm service fill alarmList_, and
 * uodateSortAlertList() derives shownAlarmList_ from it; row numbers, marks and playingIndex_
 * refer to that shown list. onInit() must run first, since it creates the calendar animation and
 * ties a change of day to a reload. Answers may arrive late, so the handlers that use the
 * controller check that it still exists, and list answers must also carry the newest serial.
 */
#include "ui/alert/alert_live_controller.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QVariantAnimation>

#include "kit/controller_registry.h"
#include "model/safe_names.h"
#include "ui/alert/alert_logic.h"
#include "ui/alert/alert_play_controller.h"
#include "utils/path_util.h"

Q_LOGGING_CATEGORY(lcAlert, "nimbra.alert")

namespace {

bool isSelected(const Alarms& a) { return a.isSelected && a.isSelected->value(); }

// Whether `path` names something strictly below the folder `dir`.
bool isBelow(const QString& dir, const QString& path) {
  QString base = QDir::cleanPath(dir);
  // The closing slash keeps a sibling with a longer name out: "/rec/cam10/a.mp4" starts with
  // "/rec/cam1" but not with "/rec/cam1/". A root folder already ends in a slash and gets no
  // second one.
  if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  // Cleaning resolves ".." before the comparison, so "/rec/cam1/../x" is compared as "/rec/x" and
  // fails.
  return QDir::cleanPath(path).startsWith(base);
}

}  // namespace

AlertLiveController::AlertLiveController(QString deviceId, QString firstDate, AlertServices services)
    : deviceId_(std::move(deviceId)), selectedDate_(std::move(firstDate)), services_(std::move(services)) {}

AlertLiveController::~AlertLiveController() = default;

void AlertLiveController::onInit() {
  dateAnim_ = new QVariantAnimation(this);
  dateAnim_->setDuration(200);
  dateAnim_->setStartValue(0.0);
  dateAnim_->setEndValue(1.0);
  connect(this, &AlertLiveController::selectedDateChanged, this, &AlertLiveController::initAlertList);
  initAlertDate();
  // The first day was set in the constructor without a signal, so its list is requested directly.
  initAlertList(selectedDate_);
}

void AlertLiveController::onClose() {
  delete dateAnim_;
  // tonggleChangeDatePop() tests this pointer and skips the animation once it is null.
  dateAnim_ = nullptr;
  ControllerRegistry::instance().remove<AlertPlayController>();
}

void AlertLiveController::setLoading(bool on) {
  if (isLoading_ == on) return;
  isLoading_ = on;
  emit isLoadingChanged(on);
}

void AlertLiveController::setPlayingIndex(int index) {
  if (playingIndex_ == index) return;
  playingIndex_ = index;
  emit playingIndexChanged(index);
}

// ---- day list and calendar -------------------------------------------------------------------

void AlertLiveController::initAlertList(const QString& day) {
  // Only the newest request counts: an answer for a day that is no longer shown is dropped.
  const quint64 serial = ++listSerial_;
  setLoading(true);
  QPointer<AlertLiveController> self(this);
  // If Monday's request has serial 4 and Tuesday's 5, Monday's late answer compares 4 with 5 and
  // is dropped. The same test keeps Monday's end from switching off the loading mark while
  // Tuesday's list is still on its way.
  auto current = [self, serial] { return self && serial == self->listSerial_; };
  services_.alarms->getAlarmList(
      deviceId_, day,
      [self, current] {
        if (current()) self->setLoading(false);
      },
      [self, current](const QString& message) {
        if (current() && self->services_.toast) self->services_.toast(message);
      },
      [self, current](const std::optional<std::vector<Alarms>>& list) {
        // No list leaves the page as it was, while an empty list clears it.
        if (!current() || !list) return;
        self->alarmList_ = *list;
        emit self->alarmListChanged();
        self->uodateSortAlertList();
        // The old index pointed into the previous list.
        self->setPlayingIndex(-1);
      });
}

void AlertLiveController::initAlertDate() {
  QPointer<AlertLiveController> self(this);
  services_.alarms->getAlarmCalendar(deviceId_, [self](const std::vector<QString>& days) {
    // No serial is needed here: the request depends only on the camera, which stays the same for
    // the controller's life.
    if (!self) return;
    self->recordDates_ = days;
    emit self->recordDatesChanged();
  });
}

void AlertLiveController::changeDate(const QDate& date) {
  const QString day = alert::toCdate(date);
  if (day != selectedDate_) {
    selectedDate_ = day;
    emit selectedDateChanged(day);  // reloads the list
  }
  tonggleChangeDatePop();
}

void AlertLiveController::tonggleChangeDatePop() {
  if (dateAnim_) {
    // A stopped animation starts at the end that fits its direction, so closing runs from 1.0 down
    // to 0.0. isCalendarOpen_ still holds the old state here and is flipped only afterwards.
    dateAnim_->stop();
    dateAnim_->setDirection(isCalendarOpen_ ? QAbstractAnimation::Backward : QAbstractAnimation::Forward);
    dateAnim_->start();
  }
  isCalendarOpen_ = !isCalendarOpen_;
  emit isCalendarOpenChanged(isCalendarOpen_);
}

// ---- type filter -----------------------------------------------------------------------------

QStringList AlertLiveController::getSortTypes() const { return alert::sortTypes(deviceId_); }

void AlertLiveController::changeSort(const QString& code) {
  if (sortType_ != code) {
    sortType_ = code;
    emit sortTypeChanged(code);
  }
  // Filters again even when the type is unchanged.
  uodateSortAlertList();
}

void AlertLiveController::uodateSortAlertList() {
  shownAlarmList_ = alert::filtered(alarmList_, sortType_);
  emit shownAlarmListChanged();
}

// ---- edit mode -------------------------------------------------------------------------------

void AlertLiveController::toggleEdit() {
  isEditing_ = !isEditing_;
  // Leaving edit mode clears the marks before the views hear of the change; entering it leaves
  // them alone.
  if (!isEditing_) cancelSelect();
  emit isEditingChanged(isEditing_);
}

void AlertLiveController::cancelSelect() {
  for (const Alarms& a : shownAlarmList_) a.isSelected->setValue(false);
  emit selectionChanged();
}

void AlertLiveController::select(int index) {
  if (index < 0 || index >= static_cast<int>(shownAlarmList_.size())) return;
  auto& flag = *shownAlarmList_[static_cast<size_t>(index)].isSelected;
  flag.setValue(!flag.value());
  emit selectionChanged();
}

void AlertLiveController::selectAll() {
  // Marks only the alarms that pass the filter.
  for (const Alarms& a : shownAlarmList_) a.isSelected->setValue(true);
  emit selectionChanged();
}

void AlertLiveController::deleteAlert() {
  std::vector<QString> ctss;
  for (const Alarms& a : shownAlarmList_)
    if (isSelected(a)) ctss.push_back(a.cts());
  // The cloud is asked even when nothing is selected (an empty list removes nothing).
  remove(ctss);
}

void AlertLiveController::deleteAlertWhere(int index) {
  if (index < 0 || index >= static_cast<int>(shownAlarmList_.size())) return;
  remove({shownAlarmList_[static_cast<size_t>(index)].cts()});
}

int AlertLiveController::indexOfAlarm(const QString& cts) const {
  for (size_t i = 0; i < shownAlarmList_.size(); ++i)
    if (shownAlarmList_[i].cts() == cts) return static_cast<int>(i);
  return -1;
}

void AlertLiveController::remove(const std::vector<QString>& ctss) {
  auto gone = [&ctss](const Alarms& a) { return std::find(ctss.begin(), ctss.end(), a.cts()) != ctss.end(); };
  // The item on the player keeps its place in the strip: it moves up by the removed items before
  // it, or leaves the player's mark when it is removed itself.
  int playing = playingIndex_;
  if (playing >= 0 && playing < static_cast<int>(shownAlarmList_.size())) {
    if (gone(shownAlarmList_[static_cast<size_t>(playing)])) {
      playing = -1;
    } else {
      // With row 5 playing and rows 1, 3 and 7 removed, two removed rows lie before it, so it
      // becomes row 3. The count needs the old rows and must come before the erasing.
      playing -= static_cast<int>(std::count_if(shownAlarmList_.begin(), shownAlarmList_.begin() + playing, gone));
    }
  }
  std::erase_if(shownAlarmList_, gone);
  // The full list loses them too, or the next change of filter would bring them back.
  std::erase_if(alarmList_, gone);
  emit alarmListChanged();
  emit shownAlarmListChanged();
  setPlayingIndex(playing);

  QPointer<AlertLiveController> self(this);
  const QString day = selectedDate_;
  services_.alarms->deleteAlarms(deviceId_, day, ctss, [self, day](bool ok, const QString& message) {
    if (ok || !self) return;
    // The cloud kept them: say why and show the day as the cloud has it.
    if (self->services_.toast) self->services_.toast(message);
    // If the user has moved to another day, a reload would replace that day's list with this one.
    if (self->selectedDate_ == day) self->initAlertList(day);
  });
}

void AlertLiveController::downloadAlert() {
  std::vector<Alarms> chosen;
  for (const Alarms& a : shownAlarmList_)
    if (isSelected(a)) chosen.push_back(a);
  download(chosen);
}

void AlertLiveController::downloadAlertWhere(int index) {
  if (index < 0 || index >= static_cast<int>(shownAlarmList_.size())) return;
  download({shownAlarmList_[static_cast<size_t>(index)]});
}

void AlertLiveController::download(const std::vector<Alarms>& alarms) {
  const auto toast = services_.toast;
  // The device id chooses the folder, so a refused id ends the whole download, while a refused cts
  // below skips just its own alarm.
  if (!safe_names::isSafeDeviceId(deviceId_)) {
    if (toast) toast(safe_names::refusedMessage(QStringLiteral("device id"), deviceId_));
    return;
  }
  const std::optional<QString> dir = PathUtil::getRecordCacheDir(deviceId_);
  if (!dir) {
    qCWarning(lcAlert) << "no recording folder for" << deviceId_;
    return;
  }
  for (const Alarms& a : alarms) {
    const QString url = alert::videoUrl(a);
    if (url.isEmpty()) continue;  // an alarm without a clip has nothing to download
    const QString cts = a.cts();
    if (!safe_names::isSafeCts(cts)) {
      if (toast) toast(safe_names::refusedMessage(QStringLiteral("alarm"), cts));
      continue;
    }
    const QString ts = *dir + QStringLiteral("Temp/alert-") + cts + QStringLiteral(".ts");
    const QString mp4 = *dir + QStringLiteral("alert-") + cts + QStringLiteral(".mp4");
    // The names are joined to *dir without a slash: "/rec/cam/" gives "/rec/cam/Temp/alert-17.ts",
    // but "/rec/cam" would give "/rec/camTemp/alert-17.ts", which is not below the folder and is
    // skipped without a message.
    if (!isBelow(*dir, ts) || !isBelow(*dir, mp4)) continue;
    // The download outlives the page: the handler holds only what it needs.
    services_.alarms->download(url, ts, [toast, convert = services_.ts2Mp4, ts, mp4] {
      if (toast) toast(QStringLiteral("Download success!"));
      if (convert) convert(ts, mp4);
    });
  }
}
