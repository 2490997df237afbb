/*
 * Builds and drives two overlays on one video area: a notice row with its buttons and text, and an
 * explanation box above it. The panel stores no limit state; the owner passes it to show() and
 * hears of clicks through the two signals. place() measures the widgets as they are, so it has to
 * run after applyScale() or a change of text for the positions to fit.
 */
#include "ui/camera/viewing_limit_panel.h"

#include <QHBoxLayout>
#include <QLabel>

#include "config/theme.h"
#include "generated/l10n.h"
#include "kit/scale.h"
#include "ui/camera/icon_button.h"
#include "ui/common/tip.h"

ViewingLimitPanel::ViewingLimitPanel(QWidget* area, const QString& namePrefix) : QObject(area) {
  const S& s = S::current();
  notice_ = new QWidget(area);
  notice_->setObjectName(namePrefix + QStringLiteral("Notice"));
  notice_->setAttribute(Qt::WA_StyledBackground);
  // The rule names the object, so the background stays on the row and does not cascade to the
  // label and buttons inside it.
  notice_->setStyleSheet(QStringLiteral("#%1 { background: rgba(0, 0, 0, 150); border-radius: 4px; }")
                             .arg(notice_->objectName()));
  tip_ = iconButton(namePrefix + QStringLiteral("TipButton"), notice_);
  setIcon(tip_, "ic_device_tip.png");
  text_ = new QLabel(notice_);
  text_->setObjectName(namePrefix + QStringLiteral("Text"));
  continue_ = iconButton(namePrefix + QStringLiteral("Continue"), notice_);
  continue_->setText(s.common_continue());
  auto* row = new QHBoxLayout(notice_);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(8);
  row->addWidget(tip_);
  row->addWidget(text_);
  row->addWidget(continue_);
  tipBox_ = new QLabel(s.countDown_msg(), area);
  tipBox_->setObjectName(namePrefix + QStringLiteral("TipBox"));
  // Reached with Tab only: a click on either button leaves the keyboard focus where it was.
  for (QPushButton* b : {tip_, continue_}) b->setFocusPolicy(Qt::TabFocus);
  setSubject(QString());
  connect(tip_, &QPushButton::clicked, this, &ViewingLimitPanel::tipClicked);
  connect(continue_, &QPushButton::clicked, this, &ViewingLimitPanel::continueClicked);
}

void ViewingLimitPanel::setSubject(const QString& subject) {
  const S& s = S::current();
  setTip(tip_, s.common_tips(), subject);
  setTip(continue_, s.common_continue(), subject);
}

// The text follows `countdown` even while hidden: 60 gives the stop-after text with 60, and 0 or
// less the have-stopped text. Hiding the notice hides the explanation too, whatever `tipOpen`
// says.
void ViewingLimitPanel::show(bool shown, int countdown, bool tipOpen) {
  const S& s = S::current();
  notice_->setVisible(shown);
  text_->setText(countdown > 0 ? s.countDown_stopAfter(countdown) : s.countDown_haveStopped());
  tipBox_->setVisible(shown && tipOpen);
}

void ViewingLimitPanel::applyScale(int textDesign, int tipDesign) {
  const Scale& s = Scale::instance();
  const int icon = qRound(s.r(textDesign + 4));
  tip_->setIconSize(QSize(icon, icon));
  text_->setStyleSheet(QStringLiteral("color: #B0BEC5; font-size: %1px;").arg(s.spi(textDesign)));
  continue_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                                          " font-size: %2px; }")
                               .arg(QColor(Theme::primary).name())
                               .arg(s.spi(textDesign)));
  tipBox_->setStyleSheet(QStringLiteral("background: white; color: %1; border-radius: 4px; padding: 8px;"
                                        " font-size: %2px;")
                             .arg(QColor(Theme::textDark).name())
                             .arg(s.spi(tipDesign)));
}

// Only the size of `area` counts, as the positions are relative to the parent. For 400 x 300 and a
// margin of 10, a 200 x 30 notice lands at (100, 260), and a 300 x 60 explanation at (50, 194), 6
// pixels above it.
void ViewingLimitPanel::place(const QRect& area, int margin) {
  notice_->adjustSize();
  notice_->move((area.width() - notice_->width()) / 2, area.height() - notice_->height() - margin);
  // The maximum is set before adjustSize() so that the measured size respects it. An area 90 wide
  // with a margin of 10 would leave 70, which is raised to 80.
  tipBox_->setMaximumWidth(qMax(80, area.width() - 2 * margin));
  tipBox_->adjustSize();
  tipBox_->move((area.width() - tipBox_->width()) / 2, notice_->y() - tipBox_->height() - 6);
  tipBox_->raise();
  notice_->raise();
}
