#include "model/alarms.h"

namespace {

constexpr auto T = FieldKind::TextNullWord;
constexpr FieldDef kAvs[] = {{"tags", T}, {"url", T}};
constexpr FieldDef kCognitive[] = {{"value", T}, {"confidence", T}, {"type", T}};
constexpr FieldDef kAlarmTail[] = {{"ctime", T}, {"type", T},   {"cts", T},           {"cdate", T},
                                   {"ats", T},   {"did", FieldKind::String}, {"expire", T}, {"dur", T},
                                   {"expireAt", T}, {"triggerSource", T}};

}  // namespace

Avs::Avs() : FlatRecord(kAvs) {}
Avs Avs::fromJson(const Json& json) {
  Avs a;
  a.read(json);
  return a;
}

Cognitive::Cognitive() : FlatRecord(kCognitive) {}
Cognitive Cognitive::fromJson(const Json& json) {
  Cognitive c;
  c.read(json);
  return c;
}

Alarms::Tail::Tail() : FlatRecord(kAlarmTail) {}

Alarms Alarms::fromJson(const Json& json) {
  Alarms a;
  a.avs = jsonread::list<Avs>(json, "avs");
  a.images = jsonread::list<Avs>(json, "images");
  a.cognitives = jsonread::list<Cognitive>(json, "cognitives");
  a.tail_.read(json);
  return a;
}

Json Alarms::toJson() const {
  Json j = Json::object();
  jsonread::putList(j, "avs", avs);
  jsonread::putList(j, "images", images);
  jsonread::putList(j, "cognitives", cognitives);
  const Json tail = tail_.toJson();  // kept alive: items() only refers to it
  for (const auto& [k, v] : tail.items()) j[k] = v;
  return j;
}

bool Alarms::isMotion() const { return type() == QLatin1String("5010") || type() == QLatin1String("5013"); }
bool Alarms::isSound() const { return type() == QLatin1String("5012") || type() == QLatin1String("5013"); }
bool Alarms::isAntiRemoval() const { return type() == QLatin1String("4030"); }
bool Alarms::isVisitorCall() const { return type() == QLatin1String("6010"); }

bool Alarms::hasCognitive(const char* t) const {
  if (!cognitives) return false;
  for (const auto& c : *cognitives)
    if (c.type() == QLatin1String(t)) return true;
  return false;
}
bool Alarms::isHuman() const { return hasCognitive("humanoid"); }
bool Alarms::isFace() const { return hasCognitive("face"); }
bool Alarms::isPackage() const { return hasCognitive("package"); }
bool Alarms::isPet() const { return hasCognitive("pet"); }
bool Alarms::isVehicle() const { return hasCognitive("vehicle"); }

AlarmsSurveyBean AlarmsSurveyBean::fromJson(const Json& json) {
  AlarmsSurveyBean b;
  b.alarms = jsonread::list<Alarms>(json, "alarms");
  return b;
}

Json AlarmsSurveyBean::toJson() const {
  Json j = Json::object();
  jsonread::putList(j, "alarms", alarms);
  return j;
}

AlarmsCalendarBean AlarmsCalendarBean::fromJson(const Json& json) {
  auto days = jsonread::stringList(json, "cdates");
  if (!days) throw DecodeError("the calendar has no \"cdates\" list");
  AlarmsCalendarBean b;
  b.cdates = std::move(*days);
  return b;
}

Json AlarmsCalendarBean::toJson() const {
  Json arr = Json::array();
  for (const auto& d : cdates) arr.push_back(d.toStdString());
  Json j;
  j["cdates"] = arr;
  return j;
}
