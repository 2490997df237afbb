/*
 * Keeps controllers in one list in order of registration, keyed by type and tag. Registering
 * stores a factory stamped with the current route; the first find runs it and the hooks that
 * follow. Removal by key and by route both go through removeEntry.
 */
#include "kit/controller_registry.h"

#include <QPointer>
#include <QTimer>

ControllerRegistry& ControllerRegistry::instance() {
  static ControllerRegistry registry;
  return registry;
}

int ControllerRegistry::indexOf(std::type_index type, const QString& tag) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i]->type == type && entries_[i]->tag == tag) return static_cast<int>(i);
  }
  return -1;
}

void ControllerRegistry::lazyPutEntry(std::type_index type, const QString& tag, AnyFactory factory) {
  // The existing entry wins: the new factory is dropped and the entry keeps its earlier route.
  if (indexOf(type, tag) >= 0) return;
  auto entry = std::make_unique<Entry>(Entry{type, tag, std::move(factory), nullptr, currentRoute_});
  entries_.push_back(std::move(entry));
}

void ControllerRegistry::putEntry(std::type_index type, const QString& tag, AnyFactory factory) {
  lazyPutEntry(type, tag, std::move(factory));
  findEntry(type, tag);
}

Controller* ControllerRegistry::findEntry(std::type_index type, const QString& tag) {
  const int i = indexOf(type, tag);
  if (i < 0) return nullptr;
  // Entries sit behind unique_ptr, so this pointer survives growth of the vector when onInit
  // registers more controllers.
  Entry* entry = entries_[static_cast<size_t>(i)].get();
  if (!entry->instance) {
    entry->instance = entry->factory();
    Controller* made = entry->instance.get();
    // The instance is already stored, so a find of the same key from onInit returns it instead of
    // making a second. The timer below has it as context and lapses if it is deleted first.
    made->onInit();
    // onReady runs once the event loop has had its turn (the screen has been laid out).
    QTimer::singleShot(0, made, [made] { made->onReady(); });
  }
  return entry->instance.get();
}

void ControllerRegistry::closeAndDelete(std::unique_ptr<Controller> controller) {
  if (!controller) return;
  controller->onClose();
  controller.reset();
}

bool ControllerRegistry::removeEntry(std::type_index type, const QString& tag) {
  const int i = indexOf(type, tag);
  if (i < 0) return false;
  // Out of the table before onClose runs, so that a close hook that registers or removes other
  // controllers sees a consistent table.
  std::unique_ptr<Entry> entry = std::move(entries_[static_cast<size_t>(i)]);
  entries_.erase(entries_.begin() + i);
  closeAndDelete(std::move(entry->instance));
  return true;
}

void ControllerRegistry::removeRoute(quint64 routeId) {
  if (routeId == 0) return;
  // Searches afresh each round, because an onClose may add or remove entries and shift the
  // indexes.
  for (;;) {
    int last = -1;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i]->route == routeId) last = static_cast<int>(i);
    }
    if (last < 0) return;
    // Copied, since the entry is destroyed during removeEntry.
    const std::type_index type = entries_[static_cast<size_t>(last)]->type;
    const QString tag = entries_[static_cast<size_t>(last)]->tag;
    removeEntry(type, tag);
  }
}
