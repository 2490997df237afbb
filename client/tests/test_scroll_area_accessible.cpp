// A screen reader reads a scroll area's child count and then each child in separate calls; a
// scroll bar that hides in between must not send the second call past the end of the children.
#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "ui/common/scroll_area_accessible.h"

class TestScrollAreaAccessible : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { installScrollAreaAccessible(); }

  void childrenReadAcrossAScrollBarHiding() {
    QScrollArea area;
    area.setWidgetResizable(false);
    auto* content = new QWidget;
    content->resize(100, 2000);
    area.setWidget(content);
    area.resize(200, 200);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QTRY_VERIFY(area.verticalScrollBar()->isVisible());

    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(&area);
    QVERIFY(pane);
    const int counted = pane->childCount();
    QVERIFY(counted >= 2);  // the viewport and the scroll bar

    content->resize(100, 50);  // the scroll bar goes
    QTRY_VERIFY(!area.verticalScrollBar()->isVisible());
    for (int i = 0; i < counted; ++i) {
      QAccessibleInterface* child = pane->child(i);
      if (i >= pane->childCount()) {
        QVERIFY2(!child, qPrintable(QStringLiteral("child %1 of %2").arg(i).arg(pane->childCount())));
      } else {
        QVERIFY(child && child->isValid());
        QCOMPARE(pane->indexOfChild(child), i);
      }
    }
  }
};

QTEST_MAIN(TestScrollAreaAccessible)
#include "test_scroll_area_accessible.moc"
