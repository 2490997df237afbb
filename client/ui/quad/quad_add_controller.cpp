/*
 * Holds the state for creating or editing a named group of cameras in up to four numbered slots.
 * onInit builds one card per account camera, taking slots from the stored group when an old name
 * was given. addCamera then toggles slots, and createOrUpdateGroup writes the cards with a slot
 * back to the stored QuadModel. A slot number of -1 means that the camera is not in the group.
 */
#include "ui/quad/quad_add_controller.h"

#include <QDebug>

#include "generated/l10n.h"
#include "ui/camera/camera_ports.h"

QuadAddController::QuadAddController(std::optional<QString> oldName, std::shared_ptr<CameraAccount> account,
                                     std::function<void(const QString&)> toast)
    : oldName_(std::move(oldName)), account_(std::move(account)), toast_(std::move(toast)) {}

void QuadAddController::toast(const QString& text) const {
  if (toast_) toast_(text);
}

bool QuadAddController::savable() const {
  if (name_.isEmpty()) return false;
  // Without the account's cameras an edit would store the group without its cameras.
  return !oldName_ || account_->deviceInfos() != nullptr;
}

void QuadAddController::setCanSave(bool on) {
  if (on == canSave_) return;
  canSave_ = on;
  emit canSaveChanged(on);
}

// The name must be set before savable() is evaluated, because an empty name blocks saving.
void QuadAddController::onInit() {
  initCameraList();
  if (oldName_) {
    name_ = *oldName_;
    emit nameChanged(name_);
  }
  setCanSave(savable());
}

void QuadAddController::setName(const QString& text) {
  if (text != name_) {
    name_ = text;
    emit nameChanged(text);
  }
  // Evaluated even when the text is unchanged, since savable() also depends on whether the
  // account's cameras are present by now.
  setCanSave(savable());
}

void QuadAddController::initCameraList() {
  std::optional<QuadInfos> edited;
  if (oldName_) {
    QuadModel doc = QuadModel::load();
    for (const QuadInfos& g : doc.quadInfos.value_or(std::vector<QuadInfos>{})) {
      if (g.name == *oldName_) {
        edited = g;
        break;
      }
    }
  }
  const auto infos = account_->deviceInfos();
  // No cameras yet: the card list stays empty, and savable() refuses an edit in this state.
  if (!infos) return;
  for (const DeviceInfo& info : *infos) {
    // Cards start without a slot. If the edited group has an entry for this device id with no = 2,
    // the card gets slot 2; an entry without a number leaves it at -1.
    QuadDeviceInfo card{info, -1};
    if (edited && edited->devices) {
      for (const Quad& entry : *edited->devices) {
        if (entry.deviceId != info.deviceId) continue;
        card.no = entry.no ? static_cast<int>(*entry.no) : -1;
        break;
      }
    }
    cameraList_.push_back(std::move(card));
  }
  emit cameraListChanged();
}

// Toggles a camera: one with a slot gives it up, one without takes the lowest free slot. With 0
// and 2 held, the next camera gets 1; with all four held, it stays at -1.
void QuadAddController::addCamera(const QString& deviceId) {
  auto card = std::find_if(cameraList_.begin(), cameraList_.end(),
                           [&](const QuadDeviceInfo& c) { return c.deviceInfo.deviceId == deviceId; });
  if (card == cameraList_.end()) return;
  if (card->no != -1) {
    card->no = -1;
  } else {
    for (int slot = 0; slot < 4; ++slot) {
      const bool held = std::any_of(cameraList_.begin(), cameraList_.end(),
                                    [slot](const QuadDeviceInfo& c) { return c.no == slot; });
      if (!held) {
        card->no = slot;
        break;
      }
    }
  }
  emit cameraListChanged();
}

bool QuadAddController::createOrUpdateGroup() {
  // Checked again at the time of saving, as the account's camera list is read live and canSave_
  // may be out of date.
  if (!savable()) {
    qWarning("quad group: not saved, the account's cameras are not loaded yet");
    return false;
  }
  QuadInfos group;
  group.name = name_;
  group.devices = std::vector<Quad>{};
  for (const QuadDeviceInfo& card : cameraList_) {
    if (card.deviceInfo.deviceId.isNull() || card.no == -1) continue;
    Quad q;
    q.deviceId = card.deviceInfo.deviceId;
    q.no = card.no;
    group.devices->push_back(q);
  }

  // Loaded afresh so that the store below writes back the other groups as they are now.
  QuadModel doc = QuadModel::load();
  if (!doc.quadInfos) {
    doc.quadInfos = std::vector<QuadInfos>{group};
  } else {
    auto& list = *doc.quadInfos;
    // The group's own old name does not count as taken. Editing "A" and keeping "A" passes, but
    // renaming it to an existing "B" is refused.
    const bool taken = std::any_of(list.begin(), list.end(), [&](const QuadInfos& g) {
      return g.name == group.name && (!oldName_ || g.name != *oldName_);
    });
    if (taken) {
      toast(S::current().quadScreen_exists());
      return false;
    }
    auto old = oldName_ ? std::find_if(list.begin(), list.end(), [&](const QuadInfos& g) { return g.name == *oldName_; })
                        : list.end();
    // Replacing in place keeps the group's position in the list. A new group, or one whose old
    // entry is gone, is appended.
    if (old != list.end()) *old = group;
    else list.push_back(group);
  }
  QuadModel::store(doc);
  return true;
}
