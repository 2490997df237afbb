// Decoding rules shared by the cloud's answer models: typed reads that fail the whole decoding on
// a wrong JSON type, and "text" reads that take the text form of any value.
#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

using Json = nlohmann::ordered_json;

// A model could not be decoded from the cloud's JSON; what() says which member and why.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace jsonread {

// How deep objects and arrays may nest in a parsed text: far above any real answer, and low
// enough that the recursive copy, compare and dump of the document stay well inside a stack.
constexpr int kMaxDepth = 256;

// Parses text that must hold one JSON object nested at most kMaxDepth deep. Numbers with a
// fraction or exponent keep the text the sender wrote (read them through textForm).
Json parseObject(const QByteArray& text);
// The same for any JSON value; throws DecodeError for text that is not JSON or nests too deep.
Json parseValue(const QByteArray& text);

// The text form of a value: a string unchanged, an integer as its exact decimal text, a decimal
// fraction or exponent exactly as the sender wrote it, a boolean as "true"/"false"; null for JSON null.
QString textForm(const Json& value);

const Json* find(const Json& obj, const char* key);  // nullptr when missing or JSON null

QString text(const Json& obj, const char* key);           // text form, null when missing
QString textOrNullWord(const Json& obj, const char* key);  // text form, "null" when missing
QString string(const Json& obj, const char* key);          // must be a string; null when missing
std::optional<qint64> integer(const Json& obj, const char* key);  // must be an integer

// An object member decoded by `fromJson`, or nullopt when missing or null; must be an object.
template <typename T>
std::optional<T> object(const Json& obj, const char* key) {
  const Json* v = find(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_object()) throw DecodeError(std::string("\"") + key + "\" must be an object");
  return T::fromJson(*v);
}

// A list of objects, each decoded by `fromJson`; nullopt when missing or null.
template <typename T>
std::optional<std::vector<T>> list(const Json& obj, const char* key) {
  const Json* v = find(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_array()) throw DecodeError(std::string("\"") + key + "\" must be a list");
  std::vector<T> out;
  out.reserve(v->size());
  for (const auto& e : *v) {
    if (!e.is_object()) throw DecodeError(std::string("elements of \"") + key + "\" must be objects");
    out.push_back(T::fromJson(e));
  }
  return out;
}

std::optional<std::vector<QString>> stringList(const Json& obj, const char* key);

Json str(const QString& s);  // JSON string, or null for a null text
Json num(const std::optional<qint64>& v);

template <typename T>
void putList(Json& obj, const char* key, const std::optional<std::vector<T>>& v) {
  if (!v) {
    obj[key] = nullptr;
    return;
  }
  Json arr = Json::array();
  for (const auto& e : *v) arr.push_back(e.toJson());
  obj[key] = std::move(arr);
}

}  // namespace jsonread

// A record of flat members decoded by one rule each, kept in member order, written back in the
// same order. The concrete models name the members they use.
enum class FieldKind { Text, TextNullWord, String, Integer };
struct FieldDef {
  const char* name;
  FieldKind kind;
};

class FlatRecord {
 public:
  explicit FlatRecord(std::span<const FieldDef> defs) : defs_(defs), values_(defs.size()) {}

  QString get(const char* name) const;               // text, string or null word member
  std::optional<qint64> getInt(const char* name) const;  // integer member
  void set(const char* name, const QString& value);
  Json toJson() const;

 protected:
  void read(const Json& obj);

 private:
  struct Value {
    QString text;
    std::optional<qint64> integer;
  };
  size_t index(const char* name) const;

  std::span<const FieldDef> defs_;
  std::vector<Value> values_;
};
