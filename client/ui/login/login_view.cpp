#include "ui/login/login_view.h"

#include <QLabel>
#include <QVBoxLayout>

#include "config/env.h"
#include "generated/l10n.h"
#include "ui/common/fade_in_image_placeholder.h"

void LoginBinding::dependencies() {}

LoginView::LoginView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loginView"));
  auto* logo = new FadeInImagePlaceholder(QStringLiteral(":/images/corvane/ic_logo.png"), QSize(48, 48), 500, this);
  auto* welcome = new QLabel(Env::getFlavorStringAll(S::current().login_welcome_to_lunmark()), this);
  welcome->setObjectName(QStringLiteral("welcomeLabel"));
  welcome->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addWidget(logo, 0, Qt::AlignHCenter);
  layout->addSpacing(16);
  layout->addWidget(welcome);
  layout->addStretch();
}
