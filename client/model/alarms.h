// Alarm events of the cloud's alarm services, and their classification.
#pragma once

#include "model/json_read.h"

#include <QProperty>

#include <memory>

class Avs : public FlatRecord {  // a clip or a picture
 public:
  Avs();
  static Avs fromJson(const Json& json);
  QString url() const { return get("url"); }
};

class Cognitive : public FlatRecord {  // one AI detection
 public:
  Cognitive();
  static Cognitive fromJson(const Json& json);
  QString type() const { return get("type"); }
};

class Alarms {
 public:
  std::optional<std::vector<Avs>> avs;
  std::optional<std::vector<Avs>> images;
  std::optional<std::vector<Cognitive>> cognitives;

  static Alarms fromJson(const Json& json);
  Json toJson() const;

  QString ctime() const { return tail_.get("ctime"); }  // yyyyMMddHHmmss
  QString type() const { return tail_.get("type"); }
  QString cts() const { return tail_.get("cts"); }
  QString cdate() const { return tail_.get("cdate"); }  // yyyyMMdd
  QString did() const { return tail_.get("did"); }

  bool isMotion() const;
  bool isSound() const;
  bool isAntiRemoval() const;
  bool isVisitorCall() const;
  bool isHuman() const;
  bool isFace() const;
  bool isPackage() const;
  bool isPet() const;
  bool isVehicle() const;

  // Selection of the alert edit mode; false after decoding. Shared by copies of the record.
  std::shared_ptr<QProperty<bool>> isSelected = std::make_shared<QProperty<bool>>(false);

 private:
  class Tail : public FlatRecord {
   public:
    Tail();
    using FlatRecord::read;
  };
  bool hasCognitive(const char* type) const;
  Tail tail_;
};

class AlarmsSurveyBean {
 public:
  std::optional<std::vector<Alarms>> alarms;
  static AlarmsSurveyBean fromJson(const Json& json);
  Json toJson() const;
};

class AlarmsCalendarBean {
 public:
  std::vector<QString> cdates;  // required list of yyyyMMdd
  static AlarmsCalendarBean fromJson(const Json& json);
  Json toJson() const;
};
