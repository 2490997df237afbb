/*
 * Stacks an image above a text between two stretches and sizes both from the screen scale. The
 * constructor builds the layout and runs applyScale() once; after that, Scale's changed signal
 * runs it again.
 */
#include "ui/common/empty_view.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "config/theme.h"
#include "kit/scale.h"

EmptyView::EmptyView(const QString& text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("emptyView"));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);

  image_ = new QLabel(this);
  image_->setObjectName(QStringLiteral("emptyImage"));
  image_->setAlignment(Qt::AlignCenter);
  label_ = new QLabel(text, this);
  label_->setObjectName(QStringLiteral("emptyText"));
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);

  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addWidget(image_, 0, Qt::AlignHCenter);
  // This gap is item 2 of the layout, after the stretch and the image. applyScale() finds it by
  // that index, so an item inserted before it would break the rescaling.
  layout->addSpacing(30);
  layout->addWidget(label_);
  layout->addStretch();
  applyScale();
  connect(&Scale::instance(), &Scale::changed, this, &EmptyView::applyScale);
}

void EmptyView::applyScale() {
  const Scale& s = Scale::instance();
  const int side = qRound(s.r(80));
  // Scaled from the resource each time, not from the pixmap on show, so repeated scale changes do
  // not add up to a blurred image.
  image_->setPixmap(QPixmap(QStringLiteral(":/images/corvane/ic_device_empty.png"))
                        .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  image_->setFixedSize(side, side);
  if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout())) {
    if (auto* spacer = layout->itemAt(2)->spacerItem()) spacer->changeSize(0, qRound(s.r(30)));
  }
  label_->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                            .arg(QColor(Theme::textDark).name())
                            .arg(s.spi(14)));
}

void EmptyView::setText(const QString& text) { label_->setText(text); }
QString EmptyView::text() const { return label_->text(); }
