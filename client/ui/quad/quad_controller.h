// The quad screen: the signed-in user's groups, the selection, deleting groups, which entry fills
// each of the four slots, and closing the live slots that the shown group no longer has.
#pragma once

#include <QString>
#include <optional>
#include <set>
#include <vector>

#include "kit/controller.h"
#include "model/quad_model.h"
#include "ui/quad/quad_live_controller.h"
#include "ui/quad/quad_ports.h"
#include "ui/quad/quad_slot_key.h"

class QuadController : public Controller {
  Q_OBJECT

 public:
  static constexpr int kSlots = 4;

  explicit QuadController(QuadPorts ports) : QuadController(std::move(ports), QuadLiveController::Timing{}) {}
  QuadController(QuadPorts ports, QuadLiveController::Timing slotTiming);
  ~QuadController() override;

  void onInit() override;
  void onClose() override;

  // ---- state -------------------------------------------------------------------------------
  const std::vector<QuadInfos>& quadList() const { return quadList_; }
  int currentIndex() const { return currentIndex_; }
  int lastIndex() const { return lastIndex_; }
  // The selected group, or nullptr.
  const QuadInfos* getCurrentQuadInfo() const;
  // The slots whose controllers this screen registered and has not closed yet.
  const std::set<QuadSlotKey>& openSlots() const { return openSlots_; }
  const ConDevices* bindingOf(const QString& deviceId) const;
  const DeviceInfo* infoOf(const QString& deviceId) const;

  // The slot finder: the key of the live slot that shows slot `no` of the selected group, or
  // nothing (placeholder) when no group is selected, the group has no entry for the slot, or the
  // entry's camera is not among the account's bindings.
  std::optional<QuadSlotKey> slotFor(int no) const;
  // Registers the slot's controller (or returns the registered one); nullptr for a placeholder.
  QuadLiveController* openSlot(int no);

  // ---- actions -----------------------------------------------------------------------------
  // Re-reads the stored groups (at start and after the group dialog saved); the selection stays
  // on its index, where an edited group keeps its place.
  void loadQuadList();
  // A tap on a group card; -1 clears the selection.
  void setCurrentIndex(int index);
  // The delete icon of a card: no confirmation.
  void deleteGroup(int index, const QString& name);
  // Leaving the tab: nothing selected, every slot closed, every video and player stopped.
  void reset();

 signals:
  void quadListChanged();
  void currentIndexChanged(int);

 private:
  // Takes a new list and selection together, closes the slots they no longer show, then tells
  // the views (which build the new slots).
  void apply(std::vector<QuadInfos> list, int index);
  void closeSlotsNotShown();

  QuadPorts ports_;
  QuadLiveController::Timing slotTiming_;
  std::vector<QuadInfos> quadList_;
  int currentIndex_ = -1;
  int lastIndex_ = -1;
  std::set<QuadSlotKey> openSlots_;
};
