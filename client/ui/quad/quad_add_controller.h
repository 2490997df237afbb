// The group dialog's controller: one card per camera of the account, a click puts the camera in
// the lowest free slot or takes it out again, and saving stores the group in the quad document.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/controller.h"
#include "model/device_info.h"
#include "model/quad_model.h"

class CameraAccount;

// One camera card of the dialog.
struct QuadDeviceInfo {
  DeviceInfo deviceInfo;
  int no = -1;  // the camera's slot in the group, 0..3; -1 not in the group
};

class QuadAddController : public Controller {
  Q_OBJECT

 public:
  static inline const QString kTag = QStringLiteral("QuadAddController");

  // `oldName`: the edited group's name; nothing in create mode.
  QuadAddController(std::optional<QString> oldName, std::shared_ptr<CameraAccount> account,
                    std::function<void(const QString&)> toast);

  void onInit() override;

  const std::optional<QString>& oldName() const { return oldName_; }
  const std::vector<QuadDeviceInfo>& cameraList() const { return cameraList_; }
  bool canSave() const { return canSave_; }
  QString name() const { return name_; }

  // The name field's text, as typed.
  void setName(const QString& text);
  void initCameraList();
  void addCamera(const QString& deviceId);
  // True when the group was stored; false when the name was refused (toast) or the group cannot
  // be saved yet.
  bool createOrUpdateGroup();

 signals:
  void cameraListChanged();
  void canSaveChanged(bool);
  void nameChanged(const QString&);

 private:
  void setCanSave(bool on);
  bool savable() const;
  void toast(const QString& text) const;

  std::optional<QString> oldName_;
  std::shared_ptr<CameraAccount> account_;
  std::function<void(const QString&)> toast_;
  std::vector<QuadDeviceInfo> cameraList_;
  bool canSave_ = false;
  QString name_ = QStringLiteral("");
};
