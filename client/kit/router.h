#pragma once

#include <QList>
#include <QStackedWidget>
#include <functional>

// A named route: its binding registers the route's controller factories, then its page is built.
struct RoutePage {
  QString name;
  std::function<QWidget*()> page;
  std::function<void()> binding;
};

// Named routes on a stack of pages. Controllers registered while a route is being built, or while
// it is on top, belong to it and are deleted when the route is removed.
class Router : public QStackedWidget {
  Q_OBJECT
 public:
  explicit Router(QList<RoutePage> routes, QWidget* parent = nullptr);
  ~Router() override;

  // The application's router (the most recently made one), for controllers that navigate.
  static Router* instance();

  // Pushes a route on top of the stack.
  bool toNamed(const QString& name);
  // Replaces the whole stack with one route. The old routes' pages and controllers are removed
  // once control is back in the event loop, so a caller on an old page may still return safely.
  bool offAllNamed(const QString& name);

  QString currentRoute() const;
  QStringList routeStack() const;

 signals:
  void routeChanged(const QString& name);

 private:
  struct Entry {
    QString name;
    quint64 id;
    QWidget* page;
  };
  const RoutePage* findRoute(const QString& name) const;
  bool build(const QString& name, Entry* out);
  void removeLeaving();

  QList<RoutePage> routes_;
  QList<Entry> stack_;
  QList<Entry> leaving_;  // replaced routes, removed from the event loop
  quint64 nextId_ = 1;
};
