// The group dialog: a card per camera of the account (a click puts it in the next free slot or
// takes it out), the name field and "Done". Create mode without a name, edit mode with one.
#pragma once

#include <QAbstractListModel>
#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "ui/common/card_button.h"

class CameraAccount;
class ModalSheet;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QuadAddController;
class QuadThumbnail;

// The camera cards' data: one row per card of the dialog's controller.
class QuadCameraListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { DeviceIdRole = Qt::UserRole + 1, NameRole, SlotRole, SnapshotUrlRole };
  explicit QuadCameraListModel(QuadAddController* controller, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  QPointer<QuadAddController> controller_;
};

// One camera card: snapshot, name and the slot badge (grey ring, or a blue disc with slot + 1).
// Assistive technology reads it as a check box named after the camera, checked while the camera
// is in the group, its slot in the description.
class QuadItem : public CardButton {
  Q_OBJECT
 public:
  explicit QuadItem(const QString& deviceId, QWidget* parent = nullptr);
  void set(const QString& name, int no, const QString& snapshotUrl);
  QString badgeText() const;

 signals:
  void activated(const QString& deviceId);

 private:
  QString deviceId_;
  QuadThumbnail* thumb_;
  QLabel* name_;
  QLabel* badge_;
};

class QuadAddDialog : public QFrame {
  Q_OBJECT
 public:
  // Registers the dialog's controller (tag "QuadAddController") and shows the dialog over the
  // window of `anchor`. `saved` runs after "Done" stored the group. Every way of closing deletes
  // the controller, so the next dialog starts from the stored document.
  static ModalSheet* open(QWidget* anchor, const std::optional<QString>& name, std::shared_ptr<CameraAccount> account,
                          std::function<void()> saved);

  QuadAddDialog(QuadAddController* controller, std::function<void()> saved, QWidget* parent = nullptr);

 private:
  void rebuildCards();
  void done();
  void closeSheet();

  QPointer<QuadAddController> controller_;
  std::function<void()> saved_;
  QuadCameraListModel* model_;
  QGridLayout* grid_;
  QPushButton* close_;
  QLineEdit* nameField_;
  QPushButton* done_;
};
