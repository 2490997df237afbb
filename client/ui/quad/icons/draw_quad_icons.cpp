// Draws the quad screen's icons into the folder given as the first argument (run by hand when an
// icon changes; its output is committed under client/images/corvane/).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

void draw(const QString& dir, const char* name, int side, const std::function<void(QPainter&, qreal)>& paint) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p, side / 48.0);
  p.end();
  image.save(dir + QLatin1Char('/') + QLatin1String(name));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

  // A grey ring with a plus: an empty slot.
  draw(dir, "ic_add_device.png", 96, [](QPainter& p, qreal u) {
    p.setPen(QPen(QColor(0xB0, 0xBE, 0xC5), 2.5 * u));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(4 * u, 4 * u, 40 * u, 40 * u));
    p.setPen(QPen(QColor(0xB0, 0xBE, 0xC5), 3.5 * u, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24 * u, 14 * u), QPointF(24 * u, 34 * u));
    p.drawLine(QPointF(14 * u, 24 * u), QPointF(34 * u, 24 * u));
  });

  // A grey bin: delete a group.
  draw(dir, "ic_delete_group.png", 48, [](QPainter& p, qreal u) {
    const QColor grey(0x78, 0x90, 0x9C);
    p.setPen(QPen(grey, 3 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(8 * u, 12 * u), QPointF(40 * u, 12 * u));
    p.drawLine(QPointF(19 * u, 12 * u), QPointF(20 * u, 6 * u));
    p.drawLine(QPointF(20 * u, 6 * u), QPointF(28 * u, 6 * u));
    p.drawLine(QPointF(28 * u, 6 * u), QPointF(29 * u, 12 * u));
    QPainterPath bin;
    bin.moveTo(12 * u, 12 * u);
    bin.lineTo(14 * u, 42 * u);
    bin.lineTo(34 * u, 42 * u);
    bin.lineTo(36 * u, 12 * u);
    p.drawPath(bin);
    p.drawLine(QPointF(20 * u, 19 * u), QPointF(20.5 * u, 35 * u));
    p.drawLine(QPointF(28 * u, 19 * u), QPointF(27.5 * u, 35 * u));
  });

  return 0;
}
