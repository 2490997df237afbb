/*
 * Feeds the card list from the controller's device list without keeping a copy of it: row counts
 * and card values are read from the controller at the moment a view asks. What the model keeps is
 * an index from device id to rows, rebuilt on each list change, and the id of the selection last
 * announced. Controller signals become a model reset or a dataChanged for just the rows concerned,
 * after which the views come back through data().
 */
#include "ui/camera/camera_list_model.h"

#include "model/device_info.h"
#include "ui/camera/camera_controller.h"
#include "ui/camera/camera_rules.h"

CameraListModel::CameraListModel(CameraController* controller, QObject* parent)
    : QAbstractListModel(parent), controller_(controller) {
  connect(controller_, &CameraController::devicesChanged, this, [this] {
    beginResetModel();
    // Has to come before endResetModel, which tells the views at once: from then on a refresh must
    // go by the new row numbers.
    indexRows();
    endResetModel();
  });
  // The signal reports later changes only, and the list may already hold devices.
  indexRows();
  // Only the rows that changed: every card of a big account restyling on each state write is
  // what the user would feel.
  connect(controller_, &CameraController::cardStatesChanged, this, [this](const QString& deviceId) {
    if (deviceId.isEmpty()) refreshAll();
    else refreshDevice(deviceId);
  });
  connect(controller_, &CameraController::selectedDeviceIdChanged, this, [this](const QString& deviceId) {
    // Two cards change: the one that loses the highlight and the one that gains it. The old id has
    // to be used before it is overwritten; while it is still empty, refreshDevice skips it.
    refreshDevice(shownSelection_);
    shownSelection_ = deviceId;
    refreshDevice(deviceId);
  });
}

void CameraListModel::refreshAll() {
  // An empty list would give -1 as the last row.
  if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

void CameraListModel::indexRows() {
  rowsOf_.clear();
  const auto& devices = controller_->devices();
  // An id that occurs twice keeps both rows: at rows 1 and 4 it maps to {1, 4}, and refreshDevice
  // announces each of them.
  for (size_t row = 0; row < devices.size(); ++row) rowsOf_[devices[row].deviceId].push_back(static_cast<int>(row));
}

void CameraListModel::refreshDevice(const QString& deviceId) {
  if (deviceId.isEmpty()) return;
  const auto rows = rowsOf_.constFind(deviceId);
  if (rows == rowsOf_.constEnd()) return;
  for (int row : *rows) {
    const QModelIndex i = index(row);
    emit dataChanged(i, i);
  }
}

int CameraListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is itself a row, and rows have no children.
  return parent.isValid() ? 0 : static_cast<int>(controller_->devices().size());
}

QVariant CameraListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const DeviceInfo& info = controller_->devices()[static_cast<size_t>(index.row())];
  const ConDevices* binding = controller_->bindingOf(info.deviceId);
  switch (role) {
    case DeviceIdRole: return info.deviceId;
    case Qt::DisplayRole:
    case NameRole: return camera_rules::cardName(info, binding);
    case BadgeTextRole:
      return camera_rules::badgeText(camera_rules::badge(info, binding, controller_->connectStateOf(info.deviceId)));
    case BadgeColorRole:
      return camera_rules::badgeColor(camera_rules::badge(info, binding, controller_->connectStateOf(info.deviceId)));
    case SignalIconRole: return camera_rules::signalIcon(info);
    case BatteryIconRole: return camera_rules::batteryIcon(info);
    case ChargingRole: return camera_rules::chargingAnimation(info);
    case ShortageIconRole: return camera_rules::shortageIcon(info);
    case SnapshotUrlRole:
      return info.info && info.info->base ? info.info->base->snapshotUrlObs->value() : QString();
    case SelectedRole: return info.deviceId == controller_->selectedDeviceId();
    default: return {};
  }
}

QHash<int, QByteArray> CameraListModel::roleNames() const {
  return {{DeviceIdRole, "deviceId"},         {NameRole, "name"},           {BadgeTextRole, "badgeText"},
          {BadgeColorRole, "badgeColor"},     {SignalIconRole, "signalIcon"}, {BatteryIconRole, "batteryIcon"},
          {ChargingRole, "charging"},         {ShortageIconRole, "shortageIcon"}, {SnapshotUrlRole, "snapshotUrl"},
          {SelectedRole, "selected"}};
}
