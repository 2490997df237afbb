// Draws the home shell's, settings' and about dialog's artwork with QPainter (our own drawings)
// and writes them as PNG files into the folder given as the first argument:
//   QT_QPA_PLATFORM=offscreen nimbra_draw_icons client/images/corvane
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>

namespace {

// The top byte is alpha, FF for opaque; main reads these with QColor::fromRgba, which keeps it.
constexpr QRgb kBlue = 0xFF0078FF;
constexpr QRgb kGrey = 0xFF95A5AD;
constexpr QRgb kDark = 0xFF263238;
constexpr int kSide = 96;  // icons are drawn at 4x their 24-unit design size

using Draw = std::function<void(QPainter&, QColor)>;

// Round caps reach half the pen width past each end point: at width 7 a line ending at 82 inks up
// to 85.5, so drawings need that margin inside the 96-pixel square.
QPen stroke(QColor c, qreal w = 7) {
  QPen p(c, w);
  p.setCapStyle(Qt::RoundCap);
  p.setJoinStyle(Qt::RoundJoin);
  return p;
}

// The path goes to standard output only after a successful write, so that output lists just the
// files written.
bool save(const QString& dir, const QString& name, const QImage& image) {
  const QString path = QDir(dir).filePath(name);
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

QImage icon(const Draw& draw, QColor colour) {
  QImage img(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels; without this fill the background would be arbitrary
  // instead of transparent.
  img.fill(Qt::transparent);
  // A new painter for each icon, so a clip or transform left behind by one drawing cannot reach
  // the next.
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p, colour);
  return img;
}

// A camera: a rounded body with a lens, on a short stand.
void camera(QPainter& p, QColor c) {
  p.setPen(stroke(c));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(14, 18, 68, 46), 12, 12);
  p.drawEllipse(QPointF(48, 41), 12, 12);
  // The pen still applies, so the radius of 4 grows to 7.5 and stays inside the lens ring, whose
  // inner edge is at 12 - 3.5 = 8.5.
  p.setBrush(c);
  p.drawEllipse(QPointF(48, 41), 4, 4);
  // The round cap carries this line on to y 79.5, into the base line, whose stroke begins at 76.5,
  // so no gap shows.
  p.drawLine(QPointF(48, 64), QPointF(48, 76));
  p.drawLine(QPointF(32, 80), QPointF(64, 80));
}

// Four panes.
void quad(QPainter& p, QColor c) {
  p.setPen(stroke(c));
  p.setBrush(Qt::NoBrush);
  // A pane spans 14 to 44 and the next starts at 52; of the gap of 8 the two half strokes take 7,
  // which leaves one pixel clear.
  for (int x : {14, 52})
    for (int y : {14, 52}) p.drawRoundedRect(QRectF(x, y, 30, 30), 6, 6);
}

// An inbox tray with a bell-shaped dip.
void inbox(QPainter& p, QColor c) {
  p.setPen(stroke(c));
  p.setBrush(Qt::NoBrush);
  QPainterPath tray;
  tray.moveTo(14, 52);
  tray.lineTo(26, 18);
  tray.lineTo(70, 18);
  tray.lineTo(82, 52);
  tray.lineTo(82, 78);
  tray.lineTo(14, 78);
  tray.closeSubpath();
  p.drawPath(tray);
  QPainterPath dip;
  dip.moveTo(14, 52);
  dip.lineTo(34, 52);
  // The control points lie 10 below the ends and the curve's middle reaches three quarters of
  // that, so the dip is lowest at y 59.5.
  dip.cubicTo(36, 62, 60, 62, 62, 52);
  dip.lineTo(82, 52);
  p.drawPath(dip);
}

// A person: head and shoulders.
void person(QPainter& p, QColor c, bool filled) {
  p.setPen(stroke(c));
  // The outline is drawn in both cases, so the filled and the hollow person have the same outer
  // size.
  p.setBrush(filled ? QBrush(c) : QBrush(Qt::NoBrush));
  p.drawEllipse(QPointF(48, 34), 15, 15);
  QPainterPath body;
  body.moveTo(18, 82);
  body.cubicTo(18, 58, 78, 58, 78, 82);
  body.closeSubpath();
  p.drawPath(body);
}

// The account button: a filled circle with a white person.
void user(QPainter& p, QColor c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(QRectF(6, 6, 84, 84));
  QPainterPath clip;
  clip.addEllipse(QRectF(6, 6, 84, 84));
  // The shoulders' ellipse runs down to y 108, past the circle's end at 90; the clip trims it to
  // the circle.
  p.setClipPath(clip);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(48, 38), 15, 15);
  p.drawEllipse(QRectF(20, 58, 56, 50));
}

void info(QPainter& p, QColor c) {
  p.setPen(stroke(c));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(12, 12, 72, 72));
  p.drawLine(QPointF(48, 44), QPointF(48, 66));
  // Without a pen the dot keeps its radius of 5 and ends at y 36; a stroke would take it to 39.5,
  // almost onto the stem, whose cap starts at 40.5.
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(QPointF(48, 31), 5, 5);
}

// A door frame with an arrow leaving it.
void signOut(QPainter& p, QColor c) {
  p.setPen(stroke(c));
  p.setBrush(Qt::NoBrush);
  QPainterPath frame;
  frame.moveTo(50, 16);
  frame.lineTo(20, 16);
  frame.lineTo(20, 80);
  frame.lineTo(50, 80);
  p.drawPath(frame);
  p.drawLine(QPointF(38, 48), QPointF(82, 48));
  p.drawLine(QPointF(68, 34), QPointF(82, 48));
  p.drawLine(QPointF(68, 62), QPointF(82, 48));
}

// A gear: eight teeth around a ring.
void gear(QPainter& p, QColor c) {
  // Moves the origin to the icon's centre, because rotate turns about the origin.
  p.translate(48, 48);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  for (int i = 0; i < 8; ++i) {
    // Each tooth starts from the unrotated state; without save and restore the angles would add up
    // to 0, 45, 135, 270 and so on.
    p.save();
    p.rotate(i * 45);
    // A tooth reaches from 22 to 40 units from the centre and so overlaps the ring, whose outer
    // radius is 28.
    p.drawRoundedRect(QRectF(-8, -40, 16, 18), 3, 3);
    p.restore();
  }
  QPainterPath ring;
  ring.addEllipse(QPointF(0, 0), 28, 28);
  // A path fills by the odd-even rule unless told otherwise, so this inner circle becomes a hole.
  ring.addEllipse(QPointF(0, 0), 11, 11);
  p.drawPath(ring);
}

void chevronRight(QPainter& p, QColor c) {
  p.setPen(stroke(c, 7));
  p.drawLine(QPointF(38, 24), QPointF(62, 48));
  p.drawLine(QPointF(62, 48), QPointF(38, 72));
}

// The about box's picture (530 x 240 at 2x): a soft blue field with a camera emblem in the left
// third and a pale wash behind the text.
QImage aboutBackground() {
  const int w = 1060, h = 480;
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient field(0, 0, w, h);
  field.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
  field.setColorAt(1, QColor(0xE2, 0xF3, 0xFF));
  // Opaque colours over the whole rectangle, so the new image needs no separate fill first.
  p.fillRect(img.rect(), field);
  QLinearGradient band(0, 0, w / 3.0, h);
  band.setColorAt(0, QColor(0x14, 0xAA, 0xFF));
  band.setColorAt(1, QColor(0x15, 0x64, 0xEC));
  QPainterPath left;
  left.moveTo(0, 0);
  left.lineTo(w / 3.0 + 40, 0);
  left.cubicTo(w / 3.0 - 20, h * 0.4, w / 3.0 + 30, h * 0.7, w / 3.0 - 30, h);
  left.lineTo(0, h);
  left.closeSubpath();
  p.fillPath(left, band);
  QRadialGradient glow(QPointF(w / 6.0, h / 2.0), 200);
  glow.setColorAt(0, QColor(255, 255, 255, 70));
  glow.setColorAt(1, QColor(255, 255, 255, 0));
  // Past radius 200 the gradient keeps its last stop, which has alpha 0, so the rectangle's right
  // edge does not show.
  p.fillRect(QRectF(0, 0, w / 3.0 + 40, h), glow);
  // The camera's 96-unit square becomes 192 wide when doubled, so stepping back 96 from the middle
  // of the left third centres it. The move comes before the scale, which would otherwise double
  // the offset too.
  p.translate(w / 6.0 - 96, h / 2.0 - 96);
  p.scale(2.0, 2.0);
  camera(p, Qt::white);
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  // Made before argc is read: it takes Qt's own options, such as -platform, out of the arguments.
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  // Also succeeds when the folder exists; if it cannot be made, the saves below fail and report
  // it.
  QDir().mkpath(out);
  const QColor blue = QColor::fromRgba(kBlue), grey = QColor::fromRgba(kGrey), dark = QColor::fromRgba(kDark);
  bool ok = true;
  // With &= each save runs even after one has failed; a single failure is enough for exit code 1.
  ok &= save(out, "ic_device_mid.png", icon(camera, grey));
  ok &= save(out, "ic_device_color.png", icon(camera, blue));
  ok &= save(out, "ic_quad_screen_mid.png", icon(quad, grey));
  ok &= save(out, "ic_quad_screen_color.png", icon(quad, blue));
  ok &= save(out, "icon_inbox_mid_@2x.png", icon(inbox, grey));
  ok &= save(out, "icon_inbox_color_@2x.png", icon(inbox, blue));
  ok &= save(out, "ic_user.png", icon(user, blue));
  ok &= save(out, "ic_me_mid.png", icon([](QPainter& p, QColor c) { person(p, c, false); }, grey));
  ok &= save(out, "ic_about.png", icon(info, grey));
  ok &= save(out, "ic_sign_out.png", icon(signOut, grey));
  ok &= save(out, "ic_system setting.png", icon(gear, dark));
  ok &= save(out, "ic_direction_right_light.png", icon(chevronRight, grey));
  ok &= save(out, "ic_about_bg.png", aboutBackground());
  return ok ? 0 : 1;
}
