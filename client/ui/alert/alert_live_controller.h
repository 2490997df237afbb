#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "kit/controller.h"
#include "model/alarms.h"
#include "ui/alert/alert_services.h"

class QVariantAnimation;

// One camera's alert page: the day's alarms, the type filter, the seven-day calendar, the edit
// mode with its selection, removal and download, and the item on the player.
class AlertLiveController : public Controller {
  Q_OBJECT
  Q_PROPERTY(QString selectedDate READ selectedDate NOTIFY selectedDateChanged)
  Q_PROPERTY(QString sortType READ sortType NOTIFY sortTypeChanged)
  Q_PROPERTY(bool isCalendarOpen READ isCalendarOpen NOTIFY isCalendarOpenChanged)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
  Q_PROPERTY(bool isEditing READ isEditing NOTIFY isEditingChanged)
  Q_PROPERTY(int playingIndex READ playingIndex WRITE setPlayingIndex NOTIFY playingIndexChanged)

 public:
  AlertLiveController(QString deviceId, QString firstDate, AlertServices services);
  ~AlertLiveController() override;

  void onInit() override;
  void onClose() override;

  const QString& deviceId() const { return deviceId_; }
  QString selectedDate() const { return selectedDate_; }
  const std::vector<Alarms>& alarmList() const { return alarmList_; }
  const std::vector<Alarms>& shownAlarmList() const { return shownAlarmList_; }
  QString sortType() const { return sortType_; }
  const std::vector<QString>& recordDates() const { return recordDates_; }
  bool isCalendarOpen() const { return isCalendarOpen_; }
  bool isLoading() const { return isLoading_; }
  bool isEditing() const { return isEditing_; }
  int playingIndex() const { return playingIndex_; }
  void setPlayingIndex(int index);
  QVariantAnimation* dateAnimController() const { return dateAnim_; }
  const AlertServices& services() const { return services_; }

  // Day list and calendar.
  void initAlertList(const QString& day);
  void initAlertDate();
  void changeDate(const QDate& date);
  void tonggleChangeDatePop();

  // Type filter.
  QStringList getSortTypes() const;
  void changeSort(const QString& code);
  void uodateSortAlertList();

  // Edit mode.
  void toggleEdit();
  void cancelSelect();
  void select(int index);
  void selectAll();
  void deleteAlert();
  void downloadAlert();
  void deleteAlertWhere(int index);
  void downloadAlertWhere(int index);
  // Where the alarm of this cts stands in shownAlarmList; -1 when it is not there.
  int indexOfAlarm(const QString& cts) const;

 signals:
  void selectedDateChanged(const QString&);
  void alarmListChanged();
  void shownAlarmListChanged();
  void sortTypeChanged(const QString&);
  void recordDatesChanged();
  void isCalendarOpenChanged(bool);
  void isLoadingChanged(bool);
  void isEditingChanged(bool);
  void playingIndexChanged(int);
  // The selection marks of the shown alarms changed.
  void selectionChanged();

 private:
  void setLoading(bool on);
  // Takes the alarms with these cts out of both lists and asks the cloud to remove them.
  void remove(const std::vector<QString>& ctss);
  void download(const std::vector<Alarms>& alarms);

  QString deviceId_;
  QString selectedDate_;
  AlertServices services_;
  std::vector<Alarms> alarmList_;
  std::vector<Alarms> shownAlarmList_;
  QString sortType_ = QStringLiteral("");
  std::vector<QString> recordDates_;
  bool isCalendarOpen_ = false;
  bool isLoading_ = false;
  bool isEditing_ = false;
  int playingIndex_ = -1;
  QVariantAnimation* dateAnim_ = nullptr;
  quint64 listSerial_ = 0;
};
