// Whether the cloud has removed an alarm, as the page reads it.
#pragma once

#include <QString>

#include "ui/alert/alert_live_controller.h"

// True once the page's day, read from the cloud, lacks the alarm. The removal is answered on a
// connection of its own, so a list read sent beside it may still be answered with the alarm: while
// the list has it, the list is read again. For a wait that asks repeatedly, after one first read.
inline bool goneFromTheCloud(AlertLiveController& page, const QString& cts) {
  if (page.isLoading()) return false;
  for (const Alarms& a : page.alarmList())
    if (a.cts() == cts) {
      page.initAlertList(page.selectedDate());
      return false;
    }
  return true;
}
