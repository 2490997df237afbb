/*
 * Converts quad groups between JSON and typed objects and keeps the document in the preferences
 * store. Decoding descends from QuadModel through QuadInfos to Quad, and a DecodeError at any
 * depth fails the whole document, which load() turns into an empty model. A model passed to
 * store() must hold every group that is to be kept.
 */
#include "model/quad_model.h"

#include "config/config.h"
#include "config/preferences.h"

#include <QDebug>

Quad Quad::fromJson(const Json& json) {
  Quad q;
  q.deviceId = jsonread::string(json, "deviceId");
  q.no = jsonread::integer(json, "no");
  return q;
}

Json Quad::toJson() const {
  Json j;
  j["deviceId"] = jsonread::str(deviceId);
  j["no"] = jsonread::num(no);
  return j;
}

QuadInfos QuadInfos::fromJson(const Json& json) {
  QuadInfos g;
  g.name = jsonread::string(json, "name");
  // A missing or null name ends here; an empty string is not null and passes.
  if (g.name.isNull()) throw DecodeError("a quad group has no name");
  g.devices = jsonread::list<Quad>(json, "devices");
  return g;
}

Json QuadInfos::toJson() const {
  Json j;
  j["name"] = name.toStdString();
  // A missing list stays out of the JSON while an empty one is written as [], so the two stay
  // distinct on the next load.
  if (devices) jsonread::putList(j, "devices", devices);
  return j;
}

QuadModel QuadModel::fromJson(const Json& json) {
  if (!json.is_object()) throw DecodeError("the quad document is not an object");
  QuadModel m;
  m.quadInfos = jsonread::list<QuadInfos>(json, "quadInfos");
  return m;
}

Json QuadModel::toJson() const {
  Json j = Json::object();
  if (quadInfos) jsonread::putList(j, "quadInfos", quadInfos);
  return j;
}

QuadModel QuadModel::load() {
  if (Config::userName.isNull()) return {};
  const Json stored = Preferences::getJson(keyQuadList());
  if (stored.is_null()) {
    // Text that is not a JSON object counts as no groups too; the next write replaces it.
    if (!Preferences::getString(keyQuadList()).isEmpty()) qWarning("quad groups: stored document unreadable; starting empty");
    return {};
  }
  try {
    return fromJson(stored);
  } catch (const DecodeError& e) {
    // An unreadable document is treated as no groups; the next write replaces it.
    qWarning("quad groups: stored document unreadable (%s); starting empty", e.what());
    return {};
  }
}

void QuadModel::store(const QuadModel& model) { Preferences::setJson(keyQuadList(), model.toJson()); }
