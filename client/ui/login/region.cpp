/*
 * Converts the region list between JSON and the Region and RegionsModel types. Loading goes from
 * the file through the parser to RegionsModel::fromJson, which calls Region::fromJson for each
 * element. Wrong JSON types raise exceptions on the way, and load turns them into an empty model.
 */
#include "ui/login/region.h"

#include <QFile>

namespace {
using json = nlohmann::ordered_json;

// A missing key and an explicit null both give nullopt; a value that is not a string makes get
// throw.
std::optional<QString> text(const json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// Absent members are written as null, so every record has all fifteen members.
void put(json& j, const char* key, const std::optional<QString>& value) {
  j[key] = value ? json(value->toStdString()) : json(nullptr);
}

// Pairs a JSON key with a pointer to the Region member, so reading and writing share one table. A
// new text member needs a row here to be converted at all.
struct Member {
  const char* key;
  std::optional<QString> Region::*field;
};
// In the order in which they are read and written, after "code".
const Member kMembers[] = {{"zht", &Region::zht}, {"en", &Region::en},         {"locale", &Region::locale},
                           {"continent", &Region::continent}, {"zhs", &Region::zhs}, {"cs", &Region::cs},
                           {"fr", &Region::fr},   {"de", &Region::de},         {"it", &Region::it},
                           {"ja", &Region::ja},   {"pt", &Region::pt},         {"es", &Region::es},
                           {"tr", &Region::tr},   {"vi", &Region::vi}};
}  // namespace

Region Region::fromJson(const json& j) {
  Region r;
  if (const auto it = j.find("code"); it != j.end() && !it->is_null()) {
    // get<qint64> alone would quietly cut 81.5 down to 81, so fractions are rejected first.
    if (!it->is_number_integer()) throw json::type_error::create(302, "code must be a whole number", &j);
    r.code = it->get<qint64>();
  }
  for (const Member& m : kMembers) r.*m.field = text(j, m.key);
  return r;
}

json Region::toJson() const {
  json j;
  j["code"] = code ? json(*code) : json(nullptr);
  for (const Member& m : kMembers) put(j, m.key, this->*m.field);
  return j;
}

// Absent or null content stays nullopt, while [] gives a present but empty list.
RegionsModel RegionsModel::fromJson(const json& j) {
  RegionsModel m;
  if (const auto it = j.find("content"); it != j.end() && !it->is_null()) {
    if (!it->is_array()) throw json::type_error::create(302, "content must be a list", &j);
    std::vector<Region> list;
    for (const json& element : *it) list.push_back(Region::fromJson(element));
    m.content = std::move(list);
  }
  return m;
}

json RegionsModel::toJson() const {
  // Starting from an object makes a model without content serialize as {} instead of null.
  json j = json::object();
  if (content) {
    json list = json::array();
    for (const Region& r : *content) list.push_back(r.toJson());
    j["content"] = std::move(list);
  }
  return j;
}

RegionsModel RegionsModel::load(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // With exceptions off, malformed text yields a discarded value, which fails the is_object test
  // below.
  const json j = json::parse(f.readAll().toStdString(), nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) return {};
  // One badly typed region throws out of the whole conversion, so no partial list is returned.
  try {
    return fromJson(j);
  } catch (const json::exception& e) {
    qWarning("region list %s: %s", qPrintable(path), e.what());
    return {};
  }
}
