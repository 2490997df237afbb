// Quad groups: named sets of up to four cameras, one JSON document per flavour and user in the
// preferences store.
#pragma once

#include "model/json_read.h"

class Quad {
 public:
  QString deviceId;          // null when missing
  std::optional<qint64> no;  // slot 0..3; others are kept but never shown
  static Quad fromJson(const Json& json);
  Json toJson() const;
};

class QuadInfos {
 public:
  QString name;  // required text; unique within the document
  std::optional<std::vector<Quad>> devices;
  static QuadInfos fromJson(const Json& json);
  Json toJson() const;
};

class QuadModel {
 public:
  std::optional<std::vector<QuadInfos>> quadInfos;
  // Throws DecodeError on a document that is not of this form.
  static QuadModel fromJson(const Json& json);
  Json toJson() const;

  // The signed-in user's document: empty without a user name, or when nothing (or nothing
  // readable) is stored under the key.
  static QuadModel load();
  // Replaces the stored document whole.
  static void store(const QuadModel& model);
};
