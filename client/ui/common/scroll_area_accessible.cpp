#include "ui/common/scroll_area_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QScrollArea>

namespace {

// A pane whose children are its child widgets as they stand at each call, checked by index.
QAccessibleInterface* scrollAreaAccessible(const QString& className, QObject* object) {
  auto* area = qobject_cast<QScrollArea*>(object);
  return area && className == QLatin1String("QScrollArea") ? new QAccessibleWidget(area, QAccessible::Pane) : nullptr;
}

}  // namespace

void installScrollAreaAccessible() {
  static const bool installed = (QAccessible::installFactory(scrollAreaAccessible), true);
  (void)installed;
}
