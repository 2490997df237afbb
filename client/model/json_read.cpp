#include "model/json_read.h"

#include <cstring>

namespace jsonread {

namespace {

// Marks a decimal fraction kept as the text the cloud wrote, so that its text form is exact.
constexpr std::uint8_t kNumberText = 0x4E;

// Builds the document like the library's own parser, but keeps every number with a fraction or
// an exponent as its original text (a binary value of subtype kNumberText): a double would
// change it (1.50 would become 1.5, 1e3 would become 1000.0).
class ExactNumbers : public nlohmann::json_sax<Json> {
 public:
  Json root;

  bool null() override { return put(nullptr); }
  bool boolean(bool v) override { return put(v); }
  bool number_integer(number_integer_t v) override { return put(v); }
  bool number_unsigned(number_unsigned_t v) override { return put(v); }
  bool number_float(number_float_t, const string_t& text) override {
    return put(Json::binary(std::vector<std::uint8_t>(text.begin(), text.end()), kNumberText));
  }
  bool string(string_t& v) override { return put(v); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& k) override {
    key_ = k;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  bool tooDeep = false;

 private:
  // Containers being filled, from the root down; a child never moves while it is open.
  Json* place(Json&& v) {
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    Json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    Json& slot = top[key_];
    slot = std::move(v);
    return &slot;
  }
  bool put(Json&& v) {
    place(std::move(v));
    return true;
  }
  bool open(Json&& v) {
    // Stops the parse before the document gets deeper than its users can walk.
    if (stack_.size() >= static_cast<size_t>(kMaxDepth)) {
      tooDeep = true;
      return false;
    }
    stack_.push_back(place(std::move(v)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }
  std::vector<Json*> stack_;
  std::string key_;
};

}  // namespace

Json parseValue(const QByteArray& text) {
  ExactNumbers sax;
  if (!Json::sax_parse(text.constBegin(), text.constEnd(), &sax)) {
    if (sax.tooDeep)
      throw DecodeError("the answer is nested more than " + std::to_string(kMaxDepth) + " levels deep");
    throw DecodeError("the answer is not valid JSON");
  }
  return std::move(sax.root);
}

Json parseObject(const QByteArray& text) {
  Json root = parseValue(text);
  if (!root.is_object()) throw DecodeError("the answer is not a JSON object");
  return root;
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
    case Json::value_t::binary:
      if (v.get_binary().has_subtype() && v.get_binary().subtype() == kNumberText)
        return QString::fromLatin1(reinterpret_cast<const char*>(v.get_binary().data()),
                                   static_cast<qsizetype>(v.get_binary().size()));
      return QString::fromStdString(v.dump());
    default: return QString::fromStdString(v.dump());
  }
}

const Json* find(const Json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

namespace {
// The rules on a member already looked up (nullptr: missing or null).
QString textOf(const Json* v) { return v ? textForm(*v) : QString(); }
QString textOrNullWordOf(const Json* v) { return v ? textForm(*v) : QStringLiteral("null"); }
QString stringOf(const Json* v, const char* key) {
  if (!v) return {};
  if (!v->is_string()) throw DecodeError(std::string("\"") + key + "\" must be a string");
  return fromStd(v->get_ref<const std::string&>());
}
std::optional<qint64> integerOf(const Json* v, const char* key) {
  if (!v) return std::nullopt;
  if (!v->is_number_integer()) throw DecodeError(std::string("\"") + key + "\" must be an integer");
  if (v->is_number_unsigned() && v->get<quint64>() > quint64(INT64_MAX))
    throw DecodeError(std::string("\"") + key + "\" is out of range");
  return v->get<qint64>();
}
}  // namespace

QString text(const Json& obj, const char* key) { return textOf(find(obj, key)); }
QString textOrNullWord(const Json& obj, const char* key) { return textOrNullWordOf(find(obj, key)); }
QString string(const Json& obj, const char* key) { return stringOf(find(obj, key), key); }
std::optional<qint64> integer(const Json& obj, const char* key) { return integerOf(find(obj, key), key); }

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
  if (!obj.is_object()) return read(Json::object());
  // An object's members are a list searched from the front: a member is first looked for right
  // after the one found before, where the cloud, writing in the models' order, has put it.
  auto next = obj.begin();
  for (size_t i = 0; i < defs_.size(); ++i) {
    const char* key = defs_[i].name;
    auto at = next != obj.end() && next.key() == key ? next : obj.find(key);
    const Json* v = nullptr;
    if (at != obj.end()) {
      next = std::next(at);
      if (!at->is_null()) v = &*at;
    }
    switch (defs_[i].kind) {
      case FieldKind::Text: values_[i].text = jsonread::textOf(v); break;
      case FieldKind::TextNullWord: values_[i].text = jsonread::textOrNullWordOf(v); break;
      case FieldKind::String: values_[i].text = jsonread::stringOf(v, key); break;
      case FieldKind::Integer: values_[i].integer = jsonread::integerOf(v, key); break;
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
