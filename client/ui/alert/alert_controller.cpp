#include "ui/alert/alert_controller.h"

#include <QPointer>

#include "cloud/http_manager.h"
#include "kit/controller_registry.h"
#include "ui/alert/alert_live_controller.h"
#include "ui/alert/alert_play_controller.h"

AlertController::AlertController(AlertServices services) : services_(std::move(services)) {}

AlertController::~AlertController() {
  if (cancelToken_) cancelToken_->cancel();
}

void AlertController::onInit() { initAlertSurver(); }

void AlertController::initAlertSurver() {
  // One survey at a time: the previous one is cancelled and whatever it answers is dropped.
  if (cancelToken_) cancelToken_->cancel();
  cancelToken_ = std::make_shared<CancelToken>();
  const quint64 serial = ++surveySerial_;
  setLoading(true);
  auto current = [this, serial, alive = QPointer<AlertController>(this)] {
    return alive && serial == surveySerial_;
  };
  services_.alarms->getAlarmSurvey(
      cancelToken_,
      [this, current] {
        if (current()) setLoading(false);
      },
      [this, current](const QString& message) {
        if (!current()) return;
        setLoading(false);
        // The list keeps what it held; an unreachable cloud must not read as "nothing happened".
        if (services_.toast) services_.toast(message);
      },
      [this, current](const std::optional<std::vector<Alarms>>& list) {
        if (!current()) return;
        surveyList_.clear();
        if (list) surveyList_ = *list;
        hasSurvey_ = true;
        emit surveyListChanged();
        const QString oldDevice = pageDevice_;
        if (selectedIndex_ != 0) {
          setSelectedIndex(0);
        } else if (pageDeviceId() != oldDevice) {
          // The selection stays on the first entry, but it is another camera now (or none).
          replacePage();
        }
      });
}

void AlertController::reset() {
  setLoading(false);
  if (cancelToken_) cancelToken_->cancel();
  ++surveySerial_;  // an answer already under way is not wanted either
  ControllerRegistry::instance().remove<AlertPlayController>();
}

void AlertController::select(int index) {
  if (index < 0 || index >= static_cast<int>(surveyList_.size())) return;
  setSelectedIndex(index);
}

QString AlertController::pageDeviceId() const {
  if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(surveyList_.size())) return {};
  return surveyList_[static_cast<size_t>(selectedIndex_)].did();
}

QString AlertController::pageDate() const {
  if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(surveyList_.size())) return {};
  return surveyList_[static_cast<size_t>(selectedIndex_)].cdate();
}

void AlertController::setLoading(bool on) {
  if (isLoading_ == on) return;
  isLoading_ = on;
  emit isLoadingChanged(on);
}

void AlertController::setSelectedIndex(int index) {
  if (selectedIndex_ == index) return;
  selectedIndex_ = index;
  replacePage();
  emit selectedIndexChanged(index);
}

void AlertController::replacePage() {
  ControllerRegistry::instance().remove<AlertLiveController>();
  pageDevice_ = pageDeviceId();
  emit pageChanged();
}
