/*
 * Feeds one list of alarms to a view and paints its items. setAlarms() stores a copy, data()
 * answers roles according to the kind, and the delegate's paint() pulls those roles through the
 * index, so it needs no access to the alarms. Model and delegate each hold a kind and have to be
 * created with the same one. New pictures, movie frames and moved marks travel as dataChanged,
 * which makes the view ask again.
 */
#include "ui/alert/alarm_list_model.h"

#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>

#include "config/theme.h"
#include "generated/l10n.h"
#include "kit/scale.h"
#include "ui/alert/alert_logic.h"
#include "ui/camera/thumbnail_loader.h"
#include "utils/date_util.h"

namespace {
// The animated mark of the item on the player, shared by every list.
QMovie& playingMovie() {
  // Created on first use and never deleted, so references to it stay valid for the rest of the
  // program, whichever models come and go.
  static QMovie* movie = [] {
    auto* m = new QMovie(QStringLiteral(":/images/corvane/playing.gif"));
    m->start();
    return m;
  }();
  return *movie;
}
}  // namespace

QImage defaultAlarmPicture() {
  static const QImage image(QStringLiteral(":/images/corvane/ic_device_default.png"));
  return image;
}

AlarmListModel::AlarmListModel(Kind kind, QObject* parent) : QAbstractListModel(parent), kind_(kind) {
  // The marked item is drawn again with each frame of the playing mark.
  if (kind_ != Kind::Grid)
    connect(&playingMovie(), &QMovie::frameChanged, this, [this] {
      // setAlarms() leaves marked_ alone, so it can point past a shorter list: with marked_ at 5
      // and three alarms, nothing is signalled.
      if (marked_ >= 0 && marked_ < rowCount()) emit dataChanged(index(marked_), index(marked_), {MarkedRole});
    });
  // A picture that arrives repaints the items that show it.
  connect(&ThumbnailLoader::instance(), &ThumbnailLoader::loaded, this, [this](const QUrl& url) {
    // The loop doesn't stop at the first match, as several alarms can have the same picture. Both
    // sides are compared as QUrl, the form in which data() asks the cache.
    for (size_t i = 0; i < alarms_.size(); ++i)
      if (QUrl(alert::thumbnailUrl(alarms_[i])) == url) emit dataChanged(index(int(i)), index(int(i)), {ThumbnailRole});
  });
}

// The mark is a row number and isn't adjusted here: with new alarms the same row stays marked
// until setMarkedIndex() is called. The reset also makes a view drop its selection and current
// item.
void AlarmListModel::setAlarms(const std::vector<Alarms>& alarms) {
  beginResetModel();
  alarms_ = alarms;
  endResetModel();
}

void AlarmListModel::setMarkedIndex(int index) {
  const int old = marked_;
  // Changed before the signals, so a view that reads either row at once finds the new state. An
  // index of -1 clears the mark.
  marked_ = index;
  if (old >= 0 && old < rowCount()) emit dataChanged(this->index(old), this->index(old), {MarkedRole});
  if (index >= 0 && index < rowCount()) emit dataChanged(this->index(index), this->index(index), {MarkedRole});
}

void AlarmListModel::refreshMarks() {
  // Grid marks are read from the alarms' isSelected, which the model doesn't watch, so whoever
  // changes one has to call this. The test keeps an empty list from signalling row -1.
  if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {MarkedRole});
}

int AlarmListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(alarms_.size());
}

QVariant AlarmListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Alarms& a = alarms_[static_cast<size_t>(index.row())];
  switch (role) {
    case TimeRole:
      return kind_ == Kind::Survey ? formatCtime(a.ctime()).value_or(QString())
                                   : formatCtimeMonthDayTime(a.ctime()).value_or(QString());
    case NameRole: return alert::deviceName(a.did());
    case LabelRole: return kind_ == Kind::Grid ? alert::gridTypeLabel(a) : alert::stripTypeLabel(a);
    case HumanRole: return a.isHuman();
    case MarkedRole: return kind_ == Kind::Grid ? a.isSelected->value() : index.row() == marked_;
    case ThumbnailRole: {
      const QString url = alert::thumbnailUrl(a);
      // While the cache has no picture the default one is returned; the loaded connection in the
      // constructor later makes the view ask again.
      QImage image = url.isEmpty() ? QImage() : ThumbnailLoader::instance().cached(QUrl(url));
      return image.isNull() ? defaultAlarmPicture() : image;
    }
    default: return {};
  }
}

// ---- delegate --------------------------------------------------------------------------------

AlarmItemDelegate::AlarmItemDelegate(AlarmListModel::Kind kind, QObject* parent)
    : QStyledItemDelegate(parent), kind_(kind) {}

QSize AlarmItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return itemSize_; }

// paint() and editorEvent() both pass the cell inset by 4 pixels; the drawn and the clickable
// button match only while the insets agree. A 140x132 cell at the origin has an inner height of
// 124, which gives a side of 124 / 6 = 20 and a corner at (111, 103).
QRect AlarmItemDelegate::menuButtonRect(const QRect& item) {
  const int side = qMax(16, item.height() / 6);
  return QRect(item.right() - side - 4, item.bottom() - side - 4, side, side);
}

namespace {

void drawPicture(QPainter* p, const QRect& area, const QImage& image) {
  QPainterPath clip;
  clip.addRoundedRect(area, 6, 6);
  p->save();
  p->setClipPath(clip);
  p->fillRect(area, QColor(0xFFE9EEF1));
  if (!image.isNull()) {
    // Scaled until it covers the area, then cropped evenly. A 640x360 image in a 132x82 area
    // becomes 145x82, and the crop starts at (145 - 132) / 2 = 6.
    const QImage scaled = image.scaled(area.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    p->drawImage(area, scaled, QRect((scaled.width() - area.width()) / 2, (scaled.height() - area.height()) / 2,
                                     area.width(), area.height()));
  }
  p->restore();
}

// The translucent layer with the playing mark of the item on the player.
void drawPlayingLayer(QPainter* p, const QRect& area) {
  p->fillRect(area, QColor(0, 0, 0, 110));
  const QPixmap frame = playingMovie().currentPixmap();
  // Without a frame the darkened picture alone marks the item.
  if (frame.isNull()) return;
  const int side = qMin(area.width(), area.height()) / 3;
  p->drawPixmap(QRect(area.center().x() - side / 2, area.center().y() - side / 2, side, side), frame);
}

}  // namespace

void AlarmItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRect r = option.rect.adjusted(4, 4, -4, -4);
  const bool marked = index.data(AlarmListModel::MarkedRole).toBool();
  const QImage thumb = index.data(AlarmListModel::ThumbnailRole).value<QImage>();
  const Scale& s = Scale::instance();
  QFont bold = option.font;
  bold.setBold(true);
  bold.setPixelSize(s.spi(10));
  QFont small = option.font;
  small.setPixelSize(s.spi(9));

  if (kind_ == AlarmListModel::Kind::Survey) {
    p->setPen(Qt::NoPen);
    p->setBrush(Qt::white);
    p->drawRoundedRect(r, 8, 8);
    const QRect picture(r.left() + 6, r.top() + 6, r.width() - 12, r.height() * 64 / 100);
    drawPicture(p, picture, thumb);
    if (marked) drawPlayingLayer(p, picture);
    // For a 140x132 cell at the origin the picture is 124 * 64 / 100 = 79 high and ends at y 88,
    // so each line gets (127 - 88) / 2 = 19 and the second ends on the card's last row, 127.
    const int lineH = (r.bottom() - picture.bottom()) / 2;
    // Set before the name is shortened, because p->fontMetrics() measures with the painter's
    // current font.
    p->setFont(bold);
    p->setPen(marked ? QColor(Theme::primary) : QColor(Qt::black));
    p->drawText(QRect(picture.left(), picture.bottom() + 2, picture.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(index.data(AlarmListModel::NameRole).toString(), Qt::ElideRight,
                                            picture.width()));
    p->setFont(small);
    p->setPen(QColor(Qt::gray));
    p->drawText(QRect(picture.left(), picture.bottom() + 2 + lineH, picture.width(), lineH),
                Qt::AlignLeft | Qt::AlignVCenter, index.data(AlarmListModel::TimeRole).toString());
    p->restore();
    return;
  }

  // Strip and grid items: picture over two thirds, then time, label (and person) with the menu
  // button (strip) or the selection mark (grid) at the right.
  const QRect picture(r.left(), r.top(), r.width(), r.height() * 2 / 3);
  drawPicture(p, picture, thumb);
  // A grid item shows its selection by the icon drawn below, so its picture isn't darkened.
  if (kind_ == AlarmListModel::Kind::Strip && marked) drawPlayingLayer(p, picture);
  const QRect text(r.left(), picture.bottom() + 2, r.width() - 24, r.bottom() - picture.bottom() - 2);
  p->setPen(Qt::white);
  p->setFont(bold);
  const int lineH = text.height() / 2;
  p->drawText(QRect(text.left(), text.top(), text.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter,
              index.data(AlarmListModel::TimeRole).toString());
  // The word for a person is appended before shortening, so a long type label can push it out of
  // view.
  QString label = index.data(AlarmListModel::LabelRole).toString();
  if (index.data(AlarmListModel::HumanRole).toBool())
    label += QStringLiteral("  ") + (kind_ == AlarmListModel::Kind::Grid ? S::current().alert_humanoid()
                                                                        : S::current().cloud_ai_type_human());
  p->setFont(small);
  p->setPen(QColor(0xFFB0BEC5));
  p->drawText(QRect(text.left(), text.top() + lineH, text.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter,
              p->fontMetrics().elidedText(label, Qt::ElideRight, text.width()));
  const QRect button = menuButtonRect(r);
  if (kind_ == AlarmListModel::Kind::Strip) {
    static const QImage arrow(QStringLiteral(":/images/corvane/ic_arrow_down_white.png"));
    p->drawImage(button, arrow);
  } else {
    static const QImage on(QStringLiteral(":/images/corvane/ic_selected_white.png"));
    static const QImage off(QStringLiteral(":/images/corvane/ic_unselected_white.png"));
    p->drawImage(button, marked ? on : off);
  }
  p->restore();
}

bool AlarmItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
  // The event type has to be checked before the cast to QMouseEvent. Other events, and releases
  // outside the button, go to the base class.
  if (kind_ == AlarmListModel::Kind::Strip && event->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (menuButtonRect(option.rect.adjusted(4, 4, -4, -4)).contains(me->position().toPoint())) {
      emit menuClicked(index.row(), me->globalPosition().toPoint());
      return true;  // the menu, not a click on the item
    }
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}
