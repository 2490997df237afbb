/*
 * Presents the quad controller's groups as rows without keeping a copy: each read goes to the
 * controller's current list and index. A new list resets the model, while a new selection only
 * reports changed data. The controller must outlive the model, which holds a plain pointer to it.
 */
#include "ui/quad/quad_group_list_model.h"

#include "model/device_info.h"
#include "ui/quad/device_base.h"
#include "ui/quad/quad_controller.h"

QuadGroupListModel::QuadGroupListModel(QuadController* controller, QObject* parent)
    : QAbstractListModel(parent), controller_(controller) {
  connect(controller_, &QuadController::quadListChanged, this, [this] {
    beginResetModel();
    endResetModel();
  });
  connect(controller_, &QuadController::currentIndexChanged, this, [this] {
    // The signal does not name the row that lost the selection, so the whole range is reported,
    // limited to SelectedRole to leave the snapshots alone. An empty list has no valid index to
    // report.
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
  });
}

int QuadGroupListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(controller_->quadList().size());
}

// `row` must be in range; data() checks it before calling.
QStringList QuadGroupListModel::snapshotUrls(int row) const {
  QStringList urls(QuadController::kSlots, QString());
  const QuadInfos& group = controller_->quadList()[static_cast<size_t>(row)];
  if (!group.devices) return urls;
  for (int no = 0; no < QuadController::kSlots; ++no) {
    for (const Quad& entry : *group.devices) {
      if (entry.no != no) continue;
      const DeviceInfo* info = controller_->infoOf(entry.deviceId);
      const Base* base = deviceBase(info);
      if (base) urls[no] = base->snapshotUrl();
      // The first entry for a slot decides, as in slotFor(), even when it gave no URL.
      break;
    }
  }
  return urls;
}

QVariant QuadGroupListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const QuadInfos& group = controller_->quadList()[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case NameRole: return group.name;
    // With nothing selected the index is -1, which matches no row.
    case SelectedRole: return index.row() == controller_->currentIndex();
    case SnapshotUrlsRole: return snapshotUrls(index.row());
    default: return {};
  }
}

QHash<int, QByteArray> QuadGroupListModel::roleNames() const {
  return {{NameRole, "name"}, {SelectedRole, "selected"}, {SnapshotUrlsRole, "snapshotUrls"}};
}
