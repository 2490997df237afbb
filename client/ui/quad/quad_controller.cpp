/*
 * Holds the list of camera groups and the selected index, and keeps the registered slot
 * controllers in step with them. New lists go through apply(), which sets list and index together,
 * closes slots the selection no longer has, hands the remaining ones their group's devices and
 * only then emits signals. Slots are opened on demand by openSlot(), and openSlots_ records their
 * keys so that they can be closed again by tag.
 */
#include "ui/quad/quad_controller.h"

#include "kit/controller_registry.h"
#include "ui/camera/camera_rules.h"

QuadController::QuadController(QuadPorts ports, QuadLiveController::Timing slotTiming)
    : ports_(std::move(ports)), slotTiming_(slotTiming) {}

QuadController::~QuadController() = default;

void QuadController::onInit() { loadQuadList(); }

void QuadController::onClose() {
  // The screen goes: so do the slots it opened.
  auto& registry = ControllerRegistry::instance();
  for (const QuadSlotKey& key : openSlots_) registry.remove<QuadLiveController>(key.tag());
  openSlots_.clear();
}

// The pointer goes into quadList_, so it must not be kept across apply(), which replaces the list.
const QuadInfos* QuadController::getCurrentQuadInfo() const {
  if (currentIndex_ < 0 || currentIndex_ >= static_cast<int>(quadList_.size())) return nullptr;
  return &quadList_[static_cast<size_t>(currentIndex_)];
}

const ConDevices* QuadController::bindingOf(const QString& deviceId) const {
  return camera_rules::findBinding(ports_.account->conDevices(), deviceId);
}

const DeviceInfo* QuadController::infoOf(const QString& deviceId) const {
  return camera_rules::findInfo(ports_.account->deviceInfos(), deviceId);
}

std::optional<QuadSlotKey> QuadController::slotFor(int no) const {
  const QuadInfos* group = getCurrentQuadInfo();
  if (!group || !group->devices) return std::nullopt;
  for (const Quad& entry : *group->devices) {
    // An entry without a slot number equals no `no` and is skipped.
    if (entry.no != no) continue;
    // The first entry for the slot decides, even when its camera is gone.
    if (entry.deviceId.isNull() || !bindingOf(entry.deviceId)) return std::nullopt;
    return QuadSlotKey{group->name, no, entry.deviceId};
  }
  return std::nullopt;
}

QuadLiveController* QuadController::openSlot(int no) {
  const std::optional<QuadSlotKey> key = slotFor(no);
  if (!key) return nullptr;
  // Not null here: slotFor() gives a key only when a group is selected.
  const QuadInfos* group = getCurrentQuadInfo();
  std::vector<Quad> devices = group->devices.value_or(std::vector<Quad>{});
  // As a set, openSlots_ holds the key once however often the slot is opened.
  openSlots_.insert(*key);
  return ControllerRegistry::instance().put<QuadLiveController>(
      [this, key = *key, devices = std::move(devices)] {
        return std::make_unique<QuadLiveController>(ports_, key, devices, slotTiming_);
      },
      key->tag());
}

void QuadController::closeSlotsNotShown() {
  std::set<QuadSlotKey> shown;
  for (int no = 0; no < kSlots; ++no) {
    if (auto key = slotFor(no)) shown.insert(*key);
  }
  auto& registry = ControllerRegistry::instance();
  for (auto it = openSlots_.begin(); it != openSlots_.end();) {
    if (shown.count(*it)) {
      ++it;
      continue;
    }
    // The tag is copied first because erase() destroys the key. Erasing before the removal means
    // openSlots_ no longer lists the slot while its close runs.
    const QString tag = it->tag();
    it = openSlots_.erase(it);
    registry.remove<QuadLiveController>(tag);  // runs the slot's close
  }
}

void QuadController::apply(std::vector<QuadInfos> list, int index) {
  // A selection past the end of a shorter list is dropped: index 2 with two groups becomes -1.
  if (index >= static_cast<int>(list.size())) index = -1;
  const bool indexChanged = index != currentIndex_;
  quadList_ = std::move(list);
  currentIndex_ = index;
  lastIndex_ = index;
  // Must follow the assignments above, since slotFor() reads the new list and index.
  closeSlotsNotShown();
  // Slots kept across an edit of their group play on with the group as it is now.
  const QuadInfos* group = getCurrentQuadInfo();
  auto& registry = ControllerRegistry::instance();
  for (const QuadSlotKey& key : openSlots_) {
    if (auto* slot = registry.find<QuadLiveController>(key.tag()))
      slot->setDevices(group ? group->devices.value_or(std::vector<Quad>{}) : std::vector<Quad>{});
  }
  // Replacing the list always tells, as an observable list does.
  emit quadListChanged();
  if (indexChanged) emit currentIndexChanged(index);
}

void QuadController::loadQuadList() {
  QuadModel model = QuadModel::load();
  apply(model.quadInfos.value_or(std::vector<QuadInfos>{}), currentIndex_);
}

void QuadController::setCurrentIndex(int index) {
  if (index < -1 || index >= static_cast<int>(quadList_.size())) index = -1;
  if (index == currentIndex_) return;
  currentIndex_ = index;
  lastIndex_ = index;
  closeSlotsNotShown();
  emit currentIndexChanged(index);
}

// The name finds the group to remove, the first one if several share it; `index` only helps decide
// whether the selection is lost. An unknown name changes and stores nothing.
void QuadController::deleteGroup(int index, const QString& name) {
  std::vector<QuadInfos> list = quadList_;
  auto it = std::find_if(list.begin(), list.end(), [&](const QuadInfos& g) { return g.name == name; });
  if (it == list.end()) return;
  const int removed = static_cast<int>(it - list.begin());
  list.erase(it);
  // The selection stays on the group it named.
  int selected = currentIndex_;
  // With group 2 selected, removing group 0 moves the selection to 1, removing group 2 clears it,
  // and removing group 3 leaves it at 2.
  if (index == currentIndex_ || removed == currentIndex_) selected = -1;
  else if (removed < currentIndex_) selected = currentIndex_ - 1;
  apply(list, selected);
  QuadModel model;
  model.quadInfos = quadList_;
  QuadModel::store(model);
}

void QuadController::reset() {
  // Clearing the selection first lets each open slot close itself. It returns early when nothing
  // is selected, but the plugin calls below run regardless.
  setCurrentIndex(-1);
  lastIndex_ = -1;
  ports_.plugin->stopVideo(QString());
  ports_.plugin->destroyPlay(QString(), {});
}
