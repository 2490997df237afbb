// Drives the alert screens' pop-up menus from a test: a menu waits in a loop of its own, so the
// test acts on it from that loop once it shows.
#pragma once

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QtTest>
#include <functional>

// Runs `act` with the pop-up menu of this name once it shows, from the event loop: the same
// whether the menu waits in a loop of its own or not.
inline void whenMenuShows(const QString& name, std::function<void(QMenu*)> act) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, name, act] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || menu->objectName() != name || !menu->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    act(menu);
  });
  poll->start(5);
}

inline void choose(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) {
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
      return;
    }
  QFAIL(qPrintable("no menu entry " + text));
}
