/*
 * Builds a modal question with two answers in its constructor and leaves the outcome to QDialog:
 * one button ends in accept(), the other in reject(). The title text serves both as window title
 * and as the label. The widgets are children of the dialog or its frame, so they are deleted with
 * it.
 */
#include "kit/confirm_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/theme.h"
#include "kit/scale.h"

ConfirmDialog::ConfirmDialog(const QString& title, const QString& confirmText, const QString& cancelText,
                             QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("confirmDialog"));
  setModal(true);
  setWindowTitle(title);
  const Scale& s = Scale::instance();

  auto* frame = new QWidget(this);
  frame->setObjectName(QStringLiteral("confirmFrame"));
  // The selector names the frame alone; a bare rule would pass the white background and the radius
  // on to the label inside.
  frame->setStyleSheet(QStringLiteral("#confirmFrame { background: white; border-radius: 8px; }"));

  auto* label = new QLabel(title, frame);
  label->setObjectName(QStringLiteral("confirmTitle"));
  label->setAlignment(Qt::AlignCenter);
  QFont f = label->font();
  f.setBold(true);
  // Read once, here: at a window width of 1440 the size is 16 x 1440 / 960 = 24, and a later
  // resize does not change an open dialog.
  f.setPixelSize(s.spi(16));
  label->setFont(f);

  confirm_ = new QPushButton(confirmText, frame);
  confirm_->setObjectName(QStringLiteral("confirmButton"));
  confirm_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                         " border-radius: 4px; padding: 6px 18px; }")
                              .arg(QColor(Theme::primary).name()));
  cancel_ = new QPushButton(cancelText, frame);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  cancel_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                        " border-radius: 4px; padding: 6px 18px; }")
                             .arg(QColor(Theme::cancelGrey).name()));
  // Neither button reacts to Enter by default: a stray key press must not end the process.
  confirm_->setAutoDefault(false);
  cancel_->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  // Together with the stretch at the end this keeps the pair centred at its natural width.
  buttons->addStretch();
  buttons->addWidget(confirm_);
  buttons->addWidget(cancel_);
  buttons->addStretch();

  auto* inner = new QVBoxLayout(frame);
  inner->setContentsMargins(24, 20, 24, 16);
  inner->setSpacing(20);
  inner->addWidget(label);
  inner->addLayout(buttons);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);

  connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}
