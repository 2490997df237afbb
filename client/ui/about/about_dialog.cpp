/*
 * Builds the about card from labels and flat buttons and shows it in a ModalSheet. show() creates
 * the dialog, whose constructor registers the controller and copies its values into labels; a
 * later changed signal refreshes them. Clicks on the links go to the controller, while the close
 * button goes to the sheet around the dialog. The sheet's closed signal then takes the controller
 * out of the registry, so controller_ is meant for use while the sheet is open.
 */
#include "ui/about/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/env.h"
#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "kit/scale.h"
#include "ui/about/about_controller.h"
#include "ui/common/modal_sheet.h"
#include "ui/common/tip.h"

namespace {

// name() writes the colour as #RRGGBB, so the alpha byte is dropped: 0xFF61727A becomes #61727a.
// The weight uses QFont's numeric scale, where 400 is normal and 700 bold.
QLabel* text(const QString& s, QRgb colour, qreal size, int weight, QWidget* parent) {
  auto* l = new QLabel(s, parent);
  l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(colour).name()));
  QFont f = l->font();
  f.setPixelSize(Scale::instance().spi(size));
  f.setWeight(static_cast<QFont::Weight>(weight));
  l->setFont(f);
  return l;
}

// A clickable row 32 high: the text on the left, the arrow on the right.
QPushButton* linkRow(const QString& label, const char* name, QWidget* parent) {
  const Scale& sc = Scale::instance();
  auto* b = new QPushButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setCursor(Qt::PointingHandCursor);
  b->setAutoDefault(false);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; }"));
  // The floor of 24 pixels keeps the row tall enough to click when the scale is small.
  b->setFixedHeight(qMax(24, sc.hi(32)));
  auto* l = new QHBoxLayout(b);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(text(label, 0xFF000000, 12, 400, b));
  l->addStretch();
  auto* arrow = new QLabel(b);
  const int side = qMax(12, qRound(sc.r(24)));
  arrow->setPixmap(QPixmap(QStringLiteral(":/images/corvane/ic_direction_right_light.png"))
                       .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
  l->addWidget(arrow);
  // Covers the label from text() as well as the arrow, so the mouse meets the button itself across
  // the whole row.
  for (auto* child : b->findChildren<QLabel*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  return b;
}

QWidget* line(QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setFixedHeight(1);
  w->setAttribute(Qt::WA_StyledBackground);
  w->setStyleSheet(QStringLiteral("background: #CFD8DC;"));
  return w;
}

}  // namespace

AboutNimbraDialog::AboutNimbraDialog(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("aboutDialog"));
  controller_ = ControllerRegistry::instance().put<AboutNimbraController>(
      [] { return std::make_unique<AboutNimbraController>(); });
  const S& s = S::current();
  const Scale& sc = Scale::instance();
  setFixedSize(sc.wi(530), sc.hi(240));

  auto* name = text(controller_->appName(), 0xFF000000, 28, 700, this);
  name->setObjectName(QStringLiteral("aboutAppName"));
  auto* version = text(controller_->appVersion(), 0xFF000000, 14, 600, this);
  version->setObjectName(QStringLiteral("aboutAppVersion"));
  QPushButton* agreement = linkRow(s.login_agreement_tap_string(), "agreementLink", this);
  QPushButton* privacy = linkRow(s.me_about_privacy_policy(), "privacyLink", this);
  auto* footer = text(Env::getFlavorStringAll(s.me_about_us_tips()), 0xFF61727A, 10, 400, this);
  footer->setObjectName(QStringLiteral("aboutFooter"));
  footer->setFixedHeight(qMax(20, sc.hi(32)));

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // This stretch and the one at the end share the spare height, which centres the column
  // vertically.
  column->addStretch();
  column->addWidget(name);
  column->addSpacing(sc.hi(20));
  column->addWidget(version);
  column->addSpacing(sc.hi(24));
  column->addWidget(agreement);
  column->addWidget(line(this));
  column->addWidget(privacy);
  column->addWidget(line(this));
  column->addWidget(footer);
  column->addStretch();

  // The left third stays empty for the picture; the column fills the right two thirds.
  auto* layout = new QHBoxLayout(this);
  // If wi() returns its argument unchanged, the left margin is 530 / 3 + 24 = 200 and the right
  // one 24, which leaves 306 for the column.
  layout->setContentsMargins(sc.wi(530) / 3 + sc.wi(24), 0, sc.wi(24), 0);
  layout->addLayout(column);

  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("aboutClose"));
  setTip(close, QStringLiteral("Close"));
  const int side = qMax(12, qRound(sc.r(24)));
  close->setIcon(QIcon(QStringLiteral(":/images/corvane/ic_close.png")));
  close->setIconSize(QSize(side, side));
  close->setAutoRaise(true);
  close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  close->setFixedSize(side, side);
  // The button is outside the layout and is placed once by hand, which works because the size is
  // fixed above; a resizable dialog would have to move it again.
  close->move(width() - sc.wi(8) - side, sc.hi(8));

  connect(controller_, &AboutNimbraController::changed, this, [this, name, version] {
    name->setText(controller_->appName());
    version->setText(controller_->appVersion());
  });
  connect(agreement, &QPushButton::clicked, this, [this] { controller_->launchAgreement(); });
  connect(privacy, &QPushButton::clicked, this, [this] { controller_->launchPrivacy(); });
  connect(close, &QToolButton::clicked, this, [this] {
    // The sheet is looked up at click time, since show() creates the dialog without a parent.
    // Under a parent of another type the click does nothing.
    if (auto* sheet = qobject_cast<ModalSheet*>(parentWidget())) sheet->close();
  });
}

void AboutNimbraDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), 2, 2);
  // The clip comes before the fill and the picture so that the corners outside the rounded box
  // stay unpainted; white shows wherever the picture is transparent.
  p.setClipPath(box);
  p.fillRect(rect(), Qt::white);
  p.drawPixmap(rect(), QPixmap(QStringLiteral(":/images/corvane/ic_about_bg.png")));
}

ModalSheet* AboutNimbraDialog::show(QWidget* anchor) {
  auto* sheet = new ModalSheet(anchor, new AboutNimbraDialog);
  sheet->setObjectName(QStringLiteral("aboutSheet"));
  // Connected before open(), so that no closing can go unnoticed.
  QObject::connect(sheet, &ModalSheet::closed, [] { ControllerRegistry::instance().remove<AboutNimbraController>(); });
  sheet->open();
  return sheet;
}
