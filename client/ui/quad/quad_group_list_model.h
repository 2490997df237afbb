// The group cards' data: one row per group of the quad screen, with what a card shows.
#pragma once

#include <QAbstractListModel>
#include <QStringList>

class QuadController;

class QuadGroupListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    NameRole = Qt::UserRole + 1,
    SelectedRole,
    SnapshotUrlsRole,  // four URLs in slot order ("" = default picture)
  };

  explicit QuadGroupListModel(QuadController* controller, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  QStringList snapshotUrls(int row) const;
  QuadController* controller_;
};
