#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "kit/controller.h"
#include "model/alarms.h"
#include "ui/alert/alert_services.h"

class CancelToken;

// The alert tab: the survey of every camera's latest alarm, the selected camera, loading.
// Each new selection (or a first entry that now names another camera) asks for a new page.
class AlertController : public Controller {
  Q_OBJECT
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)

 public:
  explicit AlertController(AlertServices services);
  ~AlertController() override;

  void onInit() override;

  const std::vector<Alarms>& surveyList() const { return surveyList_; }
  int selectedIndex() const { return selectedIndex_; }
  bool isLoading() const { return isLoading_; }
  // Whether a survey has answered yet: until then the list says nothing about the cameras.
  bool hasSurvey() const { return hasSurvey_; }
  const AlertServices& services() const { return services_; }

  // Loads the survey; a survey still running is cancelled and its answer ignored. A failure keeps
  // the list as it was and shows its message.
  void initAlertSurver();
  // Leaving the tab: stops loading, cancels the survey, closes the clip player.
  void reset();
  // A tap on a survey item.
  void select(int index);

  // The camera and day the page shows ("" when the survey is empty).
  QString pageDeviceId() const;
  QString pageDate() const;

 signals:
  void isLoadingChanged(bool);
  void selectedIndexChanged(int);
  void surveyListChanged();
  // The page must be rebuilt for pageDeviceId(); the old page controller is gone already.
  void pageChanged();

 private:
  void setLoading(bool on);
  void setSelectedIndex(int index);
  void replacePage();

  AlertServices services_;
  std::vector<Alarms> surveyList_;
  int selectedIndex_ = -1;
  bool isLoading_ = true;
  bool hasSurvey_ = false;
  std::shared_ptr<CancelToken> cancelToken_;
  quint64 surveySerial_ = 0;
  QString pageDevice_;  // the camera whose page is built
};
