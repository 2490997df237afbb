#include "ui/home/home_view.h"

#include <QLabel>
#include <QVBoxLayout>

#include "config/config.h"

HomeView::HomeView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("homeView"));
  auto* label = new QLabel(Config::userName, this);
  label->setObjectName(QStringLiteral("homeUserName"));
  label->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
}
