#include "model/account_index.h"

#include <QHash>
#include <memory>
#include <vector>

#include "config/config.h"
#include "model/device_info.h"
#include "model/device_list_beans.h"

namespace AccountIndex {
namespace {

QString idOf(const ConDevices& r) { return r.deviceId(); }
QString idOf(const DevGenerals& r) { return r.deviceId(); }
QString idOf(const DeviceConfig& r) { return r.deviceId(); }
QString idOf(const DeviceInfo& r) { return r.deviceId; }

int gPasses = 0;

// The position of the first record of each id in one list, with the list it was made from.
template <class T>
class IdIndex {
 public:
  T* find(const std::shared_ptr<std::vector<T>>& list, const QString& deviceId) {
    if (!list) {
      clear();  // the account is gone: its ids are not kept
      return nullptr;
    }
    if (stale_ || !madeFrom(*list)) make(list);
    auto at = positions_.constFind(deviceId);
    if (at != positions_.constEnd()) {
      if (*at < list->size() && idOf((*list)[*at]) == deviceId) return &(*list)[*at];
      make(list);  // the contents changed in place
      at = positions_.constFind(deviceId);
      return at == positions_.constEnd() ? nullptr : &(*list)[*at];
    }
    if (gPasses > 0) return nullptr;
    // Missing, or in contents that replaced the indexed ones: a search tells which.
    for (T& record : *list) {
      if (idOf(record) != deviceId) continue;
      make(list);
      return &record;
    }
    return nullptr;
  }

  void markStale() { stale_ = true; }

 private:
  bool madeFrom(const std::vector<T>& list) const {
    const auto made = from_.lock();
    return made && made.get() == &list && size_ == list.size();
  }

  void make(const std::shared_ptr<std::vector<T>>& list) {
    positions_.clear();
    positions_.reserve(static_cast<qsizetype>(list->size()));
    for (size_t i = 0; i < list->size(); ++i) {
      const QString id = idOf((*list)[i]);
      if (!positions_.contains(id)) positions_.insert(id, i);
    }
    from_ = list;
    size_ = list->size();
    stale_ = false;
  }

  void clear() {
    positions_ = {};
    from_.reset();
    size_ = 0;
  }

  QHash<QString, size_t> positions_;
  std::weak_ptr<std::vector<T>> from_;  // holds the list's control block: no other list takes its place
  size_t size_ = 0;
  bool stale_ = false;
};

IdIndex<ConDevices> gBindings;
IdIndex<DevGenerals> gGenerals;
IdIndex<DeviceConfig> gConfigs;
IdIndex<DeviceInfo> gInfos;

}  // namespace

const ConDevices* binding(const QString& deviceId) { return gBindings.find(Config::conDevices, deviceId); }
const DevGenerals* general(const QString& deviceId) { return gGenerals.find(Config::devGenerals, deviceId); }
const DeviceConfig* config(const QString& deviceId) { return gConfigs.find(Config::deviceConfigs, deviceId); }
DeviceInfo* info(const QString& deviceId) { return gInfos.find(Config::deviceInfos, deviceId); }

Pass::Pass() {
  if (gPasses++ > 0) return;
  gBindings.markStale();
  gGenerals.markStale();
  gConfigs.markStale();
  gInfos.markStale();
}

Pass::~Pass() { --gPasses; }

}  // namespace AccountIndex
