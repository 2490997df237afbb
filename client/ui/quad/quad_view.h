// The Quad screen tab page: the group cards with "Create a group" on the left; on the right the
// selected group's name with the edit icon above the four slots (0 1 / 2 3).
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

#include "ui/quad/quad_slot_key.h"

class CameraAccount;
class EmptyView;
class ModalSheet;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QuadController;
class QuadGroupListModel;
namespace nimbra::host {
class QtHost;
}

class QuadView : public QWidget {
  Q_OBJECT
 public:
  // `account` feeds the group dialog; without a host (tests) the slots' video boxes stay empty.
  QuadView(QuadController* controller, std::shared_ptr<CameraAccount> account, nimbra::host::QtHost* host,
           QWidget* parent = nullptr);

  // The group dialog: create mode without a name, else edit mode for that group.
  ModalSheet* openGroupDialog(const std::optional<QString>& name);
  // What fills slot `no`: a QuadLiveView or the placeholder.
  QWidget* slotWidget(int no) const { return slotWidgets_[static_cast<size_t>(no)]; }

 private:
  void rebuildCards();
  void refreshCards();
  void rebuildSlots();
  void refreshTitle();
  void orderFocus();
  QWidget* buildDefaultWidget(int no);
  void applyScale();

  QuadController* controller_;
  std::shared_ptr<CameraAccount> account_;
  nimbra::host::QtHost* host_;
  QuadGroupListModel* model_;
  QWidget* column_;
  QLabel* heading_;
  QVBoxLayout* cards_;
  QPushButton* create_;
  QStackedWidget* right_;
  EmptyView* empty_;
  QLabel* groupTitle_;
  QPushButton* edit_;
  std::array<QWidget*, 4> cells_{};
  std::array<QWidget*, 4> slotWidgets_{};
  std::array<std::optional<QuadSlotKey>, 4> slotKeys_{};
};
