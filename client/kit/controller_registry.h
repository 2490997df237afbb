#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

#include "kit/controller.h"

// Process-wide registry of controllers by type and optional tag. Registering a type and tag that
// are already present keeps the existing controller; a screen that must start afresh removes the
// old one first. Each registration belongs to the route that was current when it was made, and
// goes when that route is removed.
class ControllerRegistry {
 public:
  template <class T>
  using Factory = std::function<std::unique_ptr<T>()>;

  static ControllerRegistry& instance();

  // Registers and makes the controller now, unless the type and tag are present already.
  // Returns the registered controller (the existing one, if any).
  template <class T>
  T* put(Factory<T> make, const QString& tag = {}) {
    putEntry(typeid(T), tag, erase<T>(std::move(make)));
    return static_cast<T*>(findEntry(typeid(T), tag));
  }

  // Registers a factory; the controller is made at the first find. Keeps an existing entry.
  template <class T>
  void lazyPut(Factory<T> make, const QString& tag = {}) {
    lazyPutEntry(typeid(T), tag, erase<T>(std::move(make)));
  }

  // The registered controller, made now when only its factory is registered; nullptr when the
  // type and tag are not registered.
  template <class T>
  T* find(const QString& tag = {}) {
    return static_cast<T*>(findEntry(typeid(T), tag));
  }

  template <class T>
  bool isRegistered(const QString& tag = {}) const {
    return indexOf(typeid(T), tag) >= 0;
  }

  // Runs the controller's onClose and deletes it; removes the factory too. False when absent.
  template <class T>
  bool remove(const QString& tag = {}) {
    return removeEntry(typeid(T), tag);
  }

  // Removes, in reverse order of registration, everything that belongs to the route instance.
  void removeRoute(quint64 routeId);
  // The route instance that new registrations belong to (0: none, kept until removed by hand).
  quint64 currentRoute() const { return currentRoute_; }
  void setCurrentRoute(quint64 routeId) { currentRoute_ = routeId; }
  int size() const { return static_cast<int>(entries_.size()); }

 private:
  using AnyFactory = std::function<std::unique_ptr<Controller>()>;
  struct Entry {
    std::type_index type;
    QString tag;
    AnyFactory factory;
    std::unique_ptr<Controller> instance;
    quint64 route = 0;
  };

  template <class T>
  static AnyFactory erase(Factory<T> make) {
    static_assert(std::is_base_of_v<Controller, T>);
    return [make = std::move(make)]() -> std::unique_ptr<Controller> { return make(); };
  }

  int indexOf(std::type_index type, const QString& tag) const;
  void putEntry(std::type_index type, const QString& tag, AnyFactory factory);
  void lazyPutEntry(std::type_index type, const QString& tag, AnyFactory factory);
  Controller* findEntry(std::type_index type, const QString& tag);
  bool removeEntry(std::type_index type, const QString& tag);
  void closeAndDelete(std::unique_ptr<Controller> controller);

  std::vector<std::unique_ptr<Entry>> entries_;
  quint64 currentRoute_ = 0;
};
