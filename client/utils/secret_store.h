#pragma once

#include <QString>
#include <functional>
#include <optional>

// The system's protected per-user store (Secret Service through qtkeychain), for the remembered
// password. There is no plain-text fall-back: without a keychain nothing is stored. Completions
// run on the UI thread and do not depend on the caller still existing.
namespace SecretStore {

// The value, or nothing when there is none or the keychain cannot be reached.
void read(const QString& key, std::function<void(std::optional<QString>)> done);
// Whether it was stored; on failure the reason.
void write(const QString& key, const QString& value, std::function<void(bool ok, QString error)> done);
void remove(const QString& key, std::function<void()> done = {});

}  // namespace SecretStore
