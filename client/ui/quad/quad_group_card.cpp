/*
 * Draws one group as a 2 by 2 grid of thumbnails above a row with the name and the delete button,
 * and lays a cover with an animation over the grid while the group is selected. Clicks leave as
 * signals carrying the card's index; the card changes its look only when its setters are called.
 * The cover is outside the layout, so placeCover() puts it back over the grid on selection and on
 * resize.
 */
#include "ui/quad/quad_group_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/theme.h"
#include "generated/l10n.h"
#include "ui/common/tip.h"
#include "ui/quad/quad_thumbnail.h"

QuadGroupCard::QuadGroupCard(int index, QWidget* parent) : CardButton(QAccessible::RadioButton, parent), index_(index) {
  setObjectName(QStringLiteral("quadGroupCard%1").arg(index));
  setAttribute(Qt::WA_StyledBackground);
  // The selector names this one object, so the background and radius do not spread to the child
  // widgets.
  setStyleSheet(QStringLiteral("#quadGroupCard%1 { background: #f4f6f8; border-radius: 4px; }").arg(index));

  grid_ = new QWidget(this);
  auto* grid = new QGridLayout(grid_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(2);
  for (int no = 0; no < 4; ++no) {
    auto* thumb = new QuadThumbnail(grid_);
    thumb->setObjectName(QStringLiteral("quadGroupThumb%1").arg(no));
    // Slot order runs left to right, then down: slot 3 lands in row 1, column 1.
    grid->addWidget(thumb, no / 2, no % 2);
    thumbs_ << thumb;
  }

  name_ = new QLabel(this);
  name_->setObjectName(QStringLiteral("quadGroupName"));
  delete_ = new QPushButton(this);
  delete_->setObjectName(QStringLiteral("quadGroupDelete"));
  delete_->setIcon(QIcon(QStringLiteral(":/images/corvane/ic_delete_group.png")));
  delete_->setIconSize(QSize(16, 16));
  delete_->setFlat(true);
  // Reachable by Tab, but a mouse click does not move the focus to it.
  delete_->setFocusPolicy(Qt::TabFocus);
  delete_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  connect(delete_, &QPushButton::clicked, this, [this] { emit deleteClicked(index_); });
  connect(this, &QAbstractButton::clicked, this, [this] { emit activated(index_); });

  auto* row = new QHBoxLayout;
  row->setContentsMargins(4, 0, 0, 0);
  row->addWidget(name_, 1);
  row->addWidget(delete_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 4);
  column->setSpacing(4);
  column->addWidget(grid_);
  column->addLayout(row);

  cover_ = new QWidget(this);
  cover_->setObjectName(QStringLiteral("quadGroupPlaying"));
  cover_->setAttribute(Qt::WA_StyledBackground);
  // The cover lies over the thumbnails, so without this a click there would end at the cover
  // instead of reaching the card.
  cover_->setAttribute(Qt::WA_TransparentForMouseEvents);
  cover_->setStyleSheet(QStringLiteral("#quadGroupPlaying { background: rgba(0, 0, 0, 110); }"));
  playing_ = new QLabel(cover_);
  movie_ = new QMovie(QStringLiteral(":/images/corvane/playing.gif"), QByteArray(), this);
  movie_->setScaledSize(QSize(28, 28));
  playing_->setMovie(movie_);
  playing_->setFixedSize(28, 28);
  cover_->hide();
  // Comes last because it uses the name label, the cover and the movie made above.
  setSelected(false);
}

void QuadGroupCard::setName(const QString& name) {
  name_->setText(name);
  setAccessibleName(name);
  setTip(delete_, S::current().play_title_delete(), name);
}

void QuadGroupCard::setSelected(bool selected) {
  setChecked(selected);
  name_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;")
                           .arg(selected ? QColor(Theme::primary).name() : QStringLiteral("black")));
  cover_->setVisible(selected);
  // The animation runs only while its cover is shown.
  if (selected) movie_->start();
  else movie_->stop();
  placeCover();
}

void QuadGroupCard::setSnapshotUrls(const QStringList& urls) {
  // value() gives an empty string past the end, so a short list resets the remaining thumbnails.
  for (int no = 0; no < thumbs_.size(); ++no) thumbs_[no]->setSnapshotUrl(urls.value(no));
}

void QuadGroupCard::resizeEvent(QResizeEvent* event) {
  CardButton::resizeEvent(event);
  // Each thumbnail is 7:3, two across.
  const int w = grid_->width();
  // Takes off the 2 pixel gap, halves the width, applies 3/7 and doubles it for two rows. A width
  // of 202 gives 100 per thumbnail, 42 high, so 42 * 2 + 2 = 86. The minimum of 8 holds for very
  // small widths.
  grid_->setFixedHeight(qMax(8, (w - 2) / 2 * 3 / 7 * 2 + 2));
  placeCover();
}

void QuadGroupCard::placeCover() {
  // Grid and cover are both children of the card, so the geometry carries over unchanged; the
  // animation is placed in the cover's own coordinates.
  cover_->setGeometry(grid_->geometry());
  playing_->move((cover_->width() - playing_->width()) / 2, (cover_->height() - playing_->height()) / 2);
  cover_->raise();
}
