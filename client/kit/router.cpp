#include "kit/router.h"

#include <QPointer>
#include <QTimer>
#include <utility>

#include "kit/controller_registry.h"

namespace {
QPointer<Router>& current() {
  static QPointer<Router> router;
  return router;
}
}  // namespace

Router::Router(QList<RoutePage> routes, QWidget* parent) : QStackedWidget(parent), routes_(std::move(routes)) {
  setObjectName(QStringLiteral("router"));
  current() = this;
}

Router::~Router() {
  // As a pop does: top of the stack first, each page before its controllers. A page still uses
  // its controller while it goes (a visible widget is told that the pointer left it, and the live
  // view answers that to its controller), so the controller must not go first.
  const QList<Entry> entries = leaving_ + stack_;
  stack_.clear();
  leaving_.clear();
  for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
    removeWidget(it->page);
    delete it->page;
    ControllerRegistry::instance().removeRoute(it->id);
  }
  ControllerRegistry::instance().setCurrentRoute(0);
}

Router* Router::instance() { return current(); }

const RoutePage* Router::findRoute(const QString& name) const {
  for (const RoutePage& r : routes_) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

bool Router::build(const QString& name, Entry* out) {
  const RoutePage* route = findRoute(name);
  if (!route) {
    qWarning("route %s: unknown", qPrintable(name));
    return false;
  }
  auto& registry = ControllerRegistry::instance();
  const quint64 previous = registry.currentRoute();
  const quint64 id = nextId_++;
  registry.setCurrentRoute(id);
  if (route->binding) route->binding();
  QWidget* page = route->page();
  page->setProperty("route", name);
  addWidget(page);
  *out = Entry{name, id, page};
  registry.setCurrentRoute(previous);
  return true;
}

bool Router::toNamed(const QString& name) {
  Entry e;
  if (!build(name, &e)) return false;
  stack_.append(e);
  ControllerRegistry::instance().setCurrentRoute(e.id);
  setCurrentWidget(e.page);
  qInfo("route: %s", qPrintable(name));
  emit routeChanged(name);
  return true;
}

bool Router::offAllNamed(const QString& name) {
  QList<Entry> old = stack_;
  stack_.clear();
  if (!toNamed(name)) {
    stack_ = old;
    return false;
  }
  for (const Entry& e : old) e.page->hide();
  leaving_ += old;
  QTimer::singleShot(0, this, [this] { removeLeaving(); });
  return true;
}

void Router::removeLeaving() {
  const QList<Entry> entries = std::exchange(leaving_, {});
  // Top of the stack first, as a pop would; the page goes before its controllers.
  for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
    removeWidget(it->page);
    delete it->page;
    ControllerRegistry::instance().removeRoute(it->id);
  }
}

QString Router::currentRoute() const { return stack_.isEmpty() ? QString() : stack_.last().name; }

QStringList Router::routeStack() const {
  QStringList names;
  for (const Entry& e : stack_) names << e.name;
  return names;
}
