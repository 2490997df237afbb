#include "model/json_read.h"

#include <cstring>

namespace jsonread {

Json parseObject(const QByteArray& text) {
  Json j = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
  if (j.is_discarded()) throw DecodeError("the answer is not valid JSON");
  if (!j.is_object()) throw DecodeError("the answer is not a JSON object");
  return j;
}

// An empty JSON string stays an empty (not null) text: some members matter by presence alone.
static QString fromStd(const std::string& s) {
  QString q = QString::fromStdString(s);
  return q.isNull() ? QStringLiteral("") : q;
}

QString textForm(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return {};
    case Json::value_t::string: return fromStd(v.get_ref<const std::string&>());
    case Json::value_t::number_integer: return QString::number(v.get<qint64>());
    case Json::value_t::number_unsigned: return QString::number(v.get<quint64>());
    case Json::value_t::boolean: return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    default: return QString::fromStdString(v.dump());
  }
}

const Json* find(const Json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

QString text(const Json& obj, const char* key) {
  const Json* v = find(obj, key);
  return v ? textForm(*v) : QString();
}

QString textOrNullWord(const Json& obj, const char* key) {
  const Json* v = find(obj, key);
  return v ? textForm(*v) : QStringLiteral("null");
}

QString string(const Json& obj, const char* key) {
  const Json* v = find(obj, key);
  if (!v) return {};
  if (!v->is_string()) throw DecodeError(std::string("\"") + key + "\" must be a string");
  return fromStd(v->get_ref<const std::string&>());
}

std::optional<qint64> integer(const Json& obj, const char* key) {
  const Json* v = find(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_number_integer()) throw DecodeError(std::string("\"") + key + "\" must be an integer");
  if (v->is_number_unsigned() && v->get<quint64>() > quint64(INT64_MAX))
    throw DecodeError(std::string("\"") + key + "\" is out of range");
  return v->get<qint64>();
}

std::optional<std::vector<QString>> stringList(const Json& obj, const char* key) {
  const Json* v = find(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_array()) throw DecodeError(std::string("\"") + key + "\" must be a list");
  std::vector<QString> out;
  for (const auto& e : *v) {
    if (!e.is_string()) throw DecodeError(std::string("elements of \"") + key + "\" must be strings");
    out.push_back(fromStd(e.get_ref<const std::string&>()));
  }
  return out;
}

Json str(const QString& s) { return s.isNull() ? Json() : Json(s.toStdString()); }
Json num(const std::optional<qint64>& v) { return v ? Json(*v) : Json(); }

}  // namespace jsonread

size_t FlatRecord::index(const char* name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (std::strcmp(defs_[i].name, name) == 0) return i;
  throw std::logic_error(std::string("no member ") + name);
}

QString FlatRecord::get(const char* name) const { return values_[index(name)].text; }
std::optional<qint64> FlatRecord::getInt(const char* name) const { return values_[index(name)].integer; }
void FlatRecord::set(const char* name, const QString& value) { values_[index(name)].text = value; }

void FlatRecord::read(const Json& obj) {
  for (size_t i = 0; i < defs_.size(); ++i) {
    const char* key = defs_[i].name;
    switch (defs_[i].kind) {
      case FieldKind::Text: values_[i].text = jsonread::text(obj, key); break;
      case FieldKind::TextNullWord: values_[i].text = jsonread::textOrNullWord(obj, key); break;
      case FieldKind::String: values_[i].text = jsonread::string(obj, key); break;
      case FieldKind::Integer: values_[i].integer = jsonread::integer(obj, key); break;
    }
  }
}

Json FlatRecord::toJson() const {
  Json j = Json::object();
  for (size_t i = 0; i < defs_.size(); ++i)
    j[defs_[i].name] = defs_[i].kind == FieldKind::Integer ? jsonread::num(values_[i].integer)
                                                           : jsonread::str(values_[i].text);
  return j;
}
