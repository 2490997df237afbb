#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// One region of the region list asset: calling code, names, country and continent codes. Every
// member may be absent.
class Region {
 public:
  std::optional<qint64> code;  // calling code, without "+" or leading zeros
  std::optional<QString> zht;
  std::optional<QString> en;  // the only name shown and searched
  std::optional<QString> locale;     // two-letter country code
  std::optional<QString> continent;  // continent code
  std::optional<QString> zhs, cs, fr, de, it, ja, pt, es, tr, vi;

  // Throws nlohmann::json::exception when a member has the wrong JSON type.
  static Region fromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json toJson() const;

  QString codeText() const { return code ? QString::number(*code) : QString(); }
  bool operator==(const Region&) const = default;
};

// The region list asset: {"content": [region, ...]}.
class RegionsModel {
 public:
  std::optional<std::vector<Region>> content;

  static RegionsModel fromJson(const nlohmann::ordered_json& j);
  nlohmann::ordered_json toJson() const;
  // Reads and decodes the asset; an empty model when it cannot be read or decoded.
  static RegionsModel load(const QString& path);
};
