/*
 * Builds a fixed-size panel of a title bar and white rows, and wires its buttons to a controller
 * obtained from the registry. The constructor creates the controller first, since the location row
 * reads its path. Afterwards the path reaches the label in two ways: through the controller's
 * change signal and through the label's own resize events, and both cut it to the current width.
 * The static show function puts the panel in a modal sheet and ties the controller's registration
 * to that sheet's closing.
 */
#include "ui/setting/setting_dialog.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/theme.h"
#include "generated/l10n.h"
#include "kit/controller_registry.h"
#include "kit/scale.h"
#include "ui/common/modal_sheet.h"
#include "ui/common/tip.h"
#include "ui/setting/setting_controller.h"

namespace {

// The colour goes into the style sheet as #RRGGBB, so the alpha byte is dropped: 0xFF61727A
// becomes #61727a. The transparent background lets the row's white show through.
QLabel* text(const QString& s, QRgb colour, qreal size, QWidget* parent) {
  auto* l = new QLabel(s, parent);
  l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(colour).name()));
  QFont f = l->font();
  f.setPixelSize(Scale::instance().spi(size));
  l->setFont(f);
  return l;
}

QPushButton* button(const QString& label, const char* name, QWidget* parent) {
  auto* b = new QPushButton(label, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setCursor(Qt::PointingHandCursor);
  // Keeps the Return key from pressing this button when it sits inside a QDialog.
  b->setAutoDefault(false);
  b->setStyleSheet(QStringLiteral("QPushButton { background: #DDE9FF; color: %1; border: none; border-radius: 4px;"
                                  " padding: 4px 12px; font-size: %2px; }")
                       .arg(QColor(Theme::primary).name())
                       .arg(Scale::instance().spi(11)));
  return b;
}

// A white row 40 high, 32 in from both sides.
QWidget* row(QWidget* parent, QHBoxLayout** layout) {
  // The new layout is handed back through `layout` and belongs to the row widget, so the caller
  // only fills it.
  auto* w = new QWidget(parent);
  w->setAttribute(Qt::WA_StyledBackground);
  w->setStyleSheet(QStringLiteral("background: white;"));
  // The height follows the window scale but never drops below 28 pixels, which keeps the text and
  // buttons usable in a small window.
  w->setFixedHeight(qMax(28, Scale::instance().hi(40)));
  *layout = new QHBoxLayout(w);
  (*layout)->setContentsMargins(Scale::instance().wi(32), 0, Scale::instance().wi(32), 0);
  return w;
}

}  // namespace

SettingDialog::SettingDialog(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settingDialog"));
  auto& registry = ControllerRegistry::instance();
  // The registry holds the controller; controller_ is a plain pointer that must not be deleted
  // here.
  controller_ = registry.put<SettingController>([] { return std::make_unique<SettingController>(); });
  const S& s = S::current();
  const Scale& sc = Scale::instance();
  // A QWidget subclass does not paint a style sheet background without this attribute. The id
  // selector below keeps the colour from spreading to the child widgets.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#settingDialog { background: #F7FAFA; }"));
  setFixedSize(sc.wi(432), sc.hi(360));

  // Title bar: a white card with a shadow, the fixed title and the close icon.
  auto* title = new QWidget(this);
  title->setObjectName(QStringLiteral("settingTitle"));
  title->setAttribute(Qt::WA_StyledBackground);
  title->setStyleSheet(QStringLiteral("#settingTitle { background: white; }"));
  title->setFixedHeight(qMax(28, sc.hi(40)));
  auto* shadow = new QGraphicsDropShadowEffect(title);
  shadow->setBlurRadius(4);
  // The shadow falls downward into the gap that the column leaves under the title bar.
  shadow->setOffset(0, 2);
  shadow->setColor(QColor(0, 0, 0, 60));
  title->setGraphicsEffect(shadow);
  auto* titleText = text(QStringLiteral("Settings"), 0xFF000000, 16, title);
  titleText->setAlignment(Qt::AlignCenter);
  auto* close = new QToolButton(title);
  close->setObjectName(QStringLiteral("settingClose"));
  setTip(close, QStringLiteral("Close"));
  close->setIcon(QIcon(QStringLiteral(":/images/corvane/ic_close.png")));
  close->setIconSize(QSize(qRound(sc.r(24)), qRound(sc.r(24))));
  close->setAutoRaise(true);
  close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  auto* titleLayout = new QGridLayout(title);
  titleLayout->setContentsMargins(0, 0, sc.wi(8), sc.hi(6));
  // Title and close icon share one grid cell, so the icon's width does not push the text off
  // centre.
  titleLayout->addWidget(titleText, 0, 0, Qt::AlignCenter);
  titleLayout->addWidget(close, 0, 0, Qt::AlignRight | Qt::AlignBottom);

  // Each call of row() points `l` at the new row's layout, so a row has to be filled before the
  // next one is made.
  QHBoxLayout* l = nullptr;
  QWidget* labelRow = row(this, &l);
  l->addWidget(text(s.setting_download_location(), 0xFF000000, 14, labelRow));
  l->addStretch();

  QWidget* locationRow = row(this, &l);
  location_ = text(controller_->cacheDir(), 0xFF61727A, 14, locationRow);
  location_->setObjectName(QStringLiteral("cacheDirText"));
  // With the Ignored policy and a minimum of 1, the length of the path has no say in the layout.
  // Otherwise a long path could push the button aside, and setting the cut text could itself
  // trigger another resize.
  location_->setMinimumWidth(1);
  location_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  l->addWidget(location_, 1);
  l->addSpacing(sc.wi(40));
  QPushButton* change = button(s.setting_change(), "changeButton", locationRow);
  l->addWidget(change);

  QWidget* photoRow = row(this, &l);
  l->addWidget(text(s.setting_photo(), 0xFF000000, 14, photoRow));
  l->addStretch();
  QPushButton* photo = button(s.alert_go_check(), "checkPhotoButton", photoRow);
  l->addWidget(photo);

  QWidget* videoRow = row(this, &l);
  l->addWidget(text(s.setting_video(), 0xFF000000, 14, videoRow));
  l->addStretch();
  QPushButton* video = button(s.alert_go_check(), "checkVideoButton", videoRow);
  l->addWidget(video);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(title);
  column->addSpacing(sc.hi(8));
  column->addWidget(labelRow);
  column->addWidget(locationRow);
  column->addSpacing(sc.hi(16));
  column->addWidget(photoRow);
  column->addSpacing(sc.hi(16));
  column->addWidget(videoRow);
  // Takes up the height left over, so the rows stay together at the top.
  column->addStretch();

  // The tooltip carries the full path because the label may show only its beginning. The width is
  // kept at 1 or more for the cut.
  auto showLocation = [this](const QString& dir) {
    location_->setToolTip(dir);
    location_->setText(location_->fontMetrics().elidedText(dir, Qt::ElideRight, qMax(1, location_->width())));
  };
  connect(controller_, &SettingController::cacheDirChanged, this, showLocation);
  // The label has no final width yet and still holds the whole path; the first resize event from
  // the layout cuts it to fit.
  location_->installEventFilter(this);
  connect(change, &QPushButton::clicked, this, [this] { controller_->chooseCacheDir(window()); });
  connect(photo, &QPushButton::clicked, this, [this] { controller_->checkLocalPhoto(); });
  connect(video, &QPushButton::clicked, this, [this] { controller_->checkLocalVideo(); });
  connect(close, &QToolButton::clicked, this, [this] {
    // Works only while the sheet is the direct parent; under another parent the click does
    // nothing.
    if (auto* sheet = qobject_cast<ModalSheet*>(parentWidget())) sheet->close();
  });
}

// Cuts the path again whenever the label changes width. It starts from the controller's full path,
// not the label's text, which may already have lost its end and could not grow back. The event is
// then passed on, so the label still handles its own resize.
bool SettingDialog::eventFilter(QObject* watched, QEvent* event) {
  // The location is cut to the label's width with an ellipsis, on one line.
  if (watched == location_ && event->type() == QEvent::Resize) {
    const QString dir = controller_->cacheDir();
    location_->setToolTip(dir);
    location_->setText(location_->fontMetrics().elidedText(dir, Qt::ElideRight, qMax(1, location_->width())));
  }
  return QWidget::eventFilter(watched, event);
}

ModalSheet* SettingDialog::show(QWidget* anchor) {
  auto* dialog = new SettingDialog;
  auto* sheet = new ModalSheet(anchor, dialog);
  sheet->setObjectName(QStringLiteral("settingSheet"));
  // The registry drops the controller with the dialog; the next dialog reads the stored value anew.
  QObject::connect(sheet, &ModalSheet::closed, [] { ControllerRegistry::instance().remove<SettingController>(); });
  // Opened last, after the closed handler is connected, so that no closing goes unnoticed.
  sheet->open();
  return sheet;
}
