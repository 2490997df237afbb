// The cards' data: one row per camera of the controller's `devices`, with what a card shows.
#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <vector>

class CameraController;

class CameraListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    DeviceIdRole = Qt::UserRole + 1,
    NameRole,
    BadgeTextRole,
    BadgeColorRole,
    SignalIconRole,
    BatteryIconRole,
    ChargingRole,
    ShortageIconRole,
    SnapshotUrlRole,
    SelectedRole,
  };

  explicit CameraListModel(CameraController* controller, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  void refreshAll();
  void refreshDevice(const QString& deviceId);
  void indexRows();
  CameraController* controller_;
  // The rows of each device id: every camera's state is written as it connects, and a search of
  // a big account's rows per write adds up.
  QHash<QString, std::vector<int>> rowsOf_;
  QString shownSelection_;  // the selection the rows show now
};
