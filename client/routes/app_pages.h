#pragma once

#include <QList>

#include "kit/router.h"

// The application's named routes.
namespace AppPages {
inline const QString login = QStringLiteral("/login");
inline const QString home = QStringLiteral("/home");
QList<RoutePage> routes();
}  // namespace AppPages
