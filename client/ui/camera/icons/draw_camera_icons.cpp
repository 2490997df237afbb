// Draws the Camera tab's icons as PNG files into the folder given as the only argument.
// Simple geometric shapes on transparent ground: white glyphs for the dark bars, coloured
// indicators for the cards. Run: draw_camera_icons client/images/corvane
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {
// The glyphs below use fixed coordinates for this canvas, so changing the side alone would crop
// them or leave them off centre, not scale them.
constexpr int kSide = 64;
const QColor kWhite(Qt::white);
const QColor kGrey(0x95, 0xA5, 0xAD);
const QColor kDark(0x39, 0x3E, 0x40);
const QColor kBlue(0x00, 0x78, 0xFF);
const QColor kRed(0xFF, 0x52, 0x52);
const QColor kGreen(0x4C, 0xAF, 0x50);
const QColor kYellow(0xFF, 0xC1, 0x07);

// Set in main() before the first save(), which puts it in front of each file name.
QString gOut;

// Gives `draw` a painter on a transparent image, then writes the result below gOut. A file that
// cannot be written is reported on stderr and the run goes on with the next icon.
void save(const char* name, const std::function<void(QPainter&)>& draw, QSize size = {kSide, kSide}) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  // The painter must let go of the image before it is saved.
  p.end();
  const QString path = gOut + QLatin1Char('/') + QLatin1String(name);
  if (!image.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Round caps reach half the pen width past each end point, 2.5 pixels at the default width, so
// strokes need that much room at the canvas edge.
QPen pen(const QColor& c, qreal w = 5) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Leaves the painter with no pen and a white brush; callers must set a pen before adding waves or
// a cross.
void speaker(QPainter& p) {
  QPainterPath body;
  body.moveTo(10, 24);
  body.lineTo(20, 24);
  body.lineTo(32, 12);
  body.lineTo(32, 52);
  body.lineTo(20, 40);
  body.lineTo(10, 40);
  body.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  p.drawPath(body);
}

void corners(QPainter& p, bool outward) {
  p.setPen(pen(kWhite, 5));
  const int a = 10, b = 54, l = 14;
  // Draws an L from `c`, with dx and dy (1 or -1) choosing the way its two arms point.
  auto corner = [&](QPoint c, int dx, int dy) {
    p.drawLine(c, c + QPoint(dx * l, 0));
    p.drawLine(c, c + QPoint(0, dy * l));
  };
  // Outward puts the angles at 10 and 54 with arms running inwards. Otherwise the angles sit at 24
  // and 40 and the arms run out: from (24, 24) they reach (10, 24) and (24, 10).
  if (outward) {
    corner({a, a}, 1, 1);
    corner({b, a}, -1, 1);
    corner({a, b}, 1, -1);
    corner({b, b}, -1, -1);
  } else {
    corner({a + l, a + l}, -1, -1);
    corner({b - l, a + l}, 1, -1);
    corner({a + l, b - l}, -1, 1);
    corner({b - l, b - l}, 1, 1);
  }
}

// The PTZ arrows: the home shell's grey chevron (ic_direction_right_light.png, drawn by the
// home icons' tool on a 96 x 96 canvas) turned to each direction; 0 points right.
void arrow(QPainter& p, int rotation) {
  // The origin has to move to the centre of the 96 x 96 canvas before the turn, or the chevron
  // would swing around the top left corner. Positive angles turn clockwise, so 90 points down and
  // 270 up.
  p.translate(48, 48);
  p.rotate(rotation);
  p.setPen(pen(kGrey, 7));
  p.drawPolyline(QPolygonF({QPointF(-10, -24), QPointF(14, 0), QPointF(-10, 24)}));
}

void wifi(QPainter& p, int level, const QColor& on, bool offline) {
  for (int i = 0; i < 3; ++i) {
    // Radii 12, 24 and 36 around the shared centre (32, 50). The first `level` arcs, counted from
    // the inside, take the colour: level 2 leaves just the outermost grey.
    const int r = 12 + i * 12;
    p.setPen(pen(i < level && !offline ? on : kGrey, 5));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: from 45
    // through 90 more degrees gives an arc centred on the top.
    p.drawArc(QRectF(32 - r, 50 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(offline ? kGrey : (level > 0 ? on : kGrey));
  p.drawEllipse(QPointF(32, 50), 5, 5);
  // Level 0 is all grey as well; the red stroke is what tells offline apart from it.
  if (offline) {
    p.setPen(pen(kRed, 5));
    p.drawLine(14, 14, 50, 50);
  }
}

void bars(QPainter& p, int level) {
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 4; ++i) {
    p.setBrush(i < level ? kGreen : kGrey);
    // Heights are 12, 22, 32 and 42. Subtracting them from 54 stands the bars on one base line.
    const int h = 12 + i * 10;
    p.drawRoundedRect(QRectF(8 + i * 13, 54 - h, 9, h), 2, 2);
  }
}

void battery(QPainter& p, int level) {
  p.setPen(pen(kWhite, 4));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(6, 18, 46, 28), 4, 4);
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  p.drawRect(QRectF(53, 26, 5, 12));
  // Level 1 is red, 2 yellow, 3 and above green.
  const QColor fill = level <= 1 ? kRed : (level == 2 ? kYellow : kGreen);
  p.setBrush(fill);
  // Level 3 fills 22.8 of the 38 pixels and level 5 all of them, stopping short of the outline.
  // The 38.0 keeps the division from dropping the fraction.
  p.drawRect(QRectF(10, 22, 38.0 * level / 5, 20));
}
}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // Checked after the application object is made, because Qt removes its own options, such as
  // -platform, from argc first.
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_camera_icons OUTPUT_FOLDER\n");
    return 2;
  }
  gOut = QString::fromLocal8Bit(argv[1]);
  // Creates missing parent folders too, and accepts a folder that already exists.
  QDir().mkpath(gOut);

  save("ic_play_white.png", [](QPainter& p) {
    p.setPen(pen(kWhite, 4));
    p.setBrush(kWhite);
    p.drawPolygon(QPolygon({{20, 12}, {52, 32}, {20, 52}}));
  });
  save("ic_stop_white.png", [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(16, 16, 32, 32), 4, 4);
  });
  save("ic_screenshots_white.png", [](QPainter& p) {
    p.setPen(pen(kWhite, 5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(8, 18, 48, 34), 6, 6);
    p.drawLine(22, 18, 26, 11);
    p.drawLine(26, 11, 38, 11);
    p.drawLine(38, 11, 42, 18);
    p.drawEllipse(QPointF(32, 35), 9, 9);
  });
  save("ic_record_white.png", [](QPainter& p) {
    p.setPen(pen(kWhite, 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(32, 32), 24, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(32, 32), 12, 12);
  });
  // Same ring as the white icon, so the button does not appear to jump when recording starts; only
  // the dot changes colour and grows from 12 to 14.
  save("ic_record_color.png", [](QPainter& p) {
    p.setPen(pen(kWhite, 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(32, 32), 24, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawEllipse(QPointF(32, 32), 14, 14);
  });
  save("ic_speaker_on_white.png", [](QPainter& p) {
    speaker(p);
    p.setPen(pen(kWhite, 4));
    p.setBrush(Qt::NoBrush);
    // Starting at -60 degrees and sweeping 120 makes the wave symmetrical about the horizontal,
    // facing away from the speaker.
    p.drawArc(QRectF(26, 20, 20, 24), -60 * 16, 120 * 16);
    p.drawArc(QRectF(24, 10, 32, 44), -60 * 16, 120 * 16);
  });
  save("ic_speaker_off_white.png", [](QPainter& p) {
    speaker(p);
    p.setPen(pen(kWhite, 5));
    p.drawLine(40, 24, 54, 40);
    p.drawLine(54, 24, 40, 40);
  });
  save("ic_full_screen_white.png", [](QPainter& p) { corners(p, true); });
  save("ic_small_screen_white.png", [](QPainter& p) { corners(p, false); });
  save("ic_device_tip.png", [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kYellow);
    p.drawEllipse(QPointF(32, 32), 26, 26);
    p.setBrush(kDark);
    p.drawRoundedRect(QRectF(28, 14, 8, 24), 4, 4);
    p.drawEllipse(QPointF(32, 47), 5, 5);
  });
  // These need the 96 x 96 size, since arrow() takes (48, 48) as its centre.
  save("ic_direction_up_light.png", [](QPainter& p) { arrow(p, 270); }, QSize(96, 96));
  save("ic_direction_down_light.png", [](QPainter& p) { arrow(p, 90); }, QSize(96, 96));
  save("ic_direction_left_light.png", [](QPainter& p) { arrow(p, 180); }, QSize(96, 96));
  save("ic_wifi_signal_offline.png", [](QPainter& p) { wifi(p, 0, kWhite, true); });
  for (int level = 0; level <= 3; ++level) {
    const QByteArray name = "ic_wifi_signal_" + QByteArray::number(level) + ".png";
    save(name.constData(), [level](QPainter& p) { wifi(p, level, kWhite, false); });
  }
  save("ic_cable_signal_1.png", [](QPainter& p) {
    p.setPen(pen(kWhite, 4));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(14, 20, 36, 26));
    p.drawRect(QRectF(24, 46, 16, 8));
    for (int i = 0; i < 4; ++i) p.drawLine(20 + i * 8, 26, 20 + i * 8, 34);
  });
  for (int level = 0; level <= 4; ++level) {
    const QByteArray name = "ic_4g_signal_list_" + QByteArray::number(level) + ".png";
    save(name.constData(), [level](QPainter& p) { bars(p, level); });
  }
  // Starts at 1, so there is no icon for an empty battery.
  for (int level = 1; level <= 5; ++level) {
    const QByteArray name = "ic_battery_" + QByteArray::number(level) + ".png";
    save(name.constData(), [level](QPainter& p) { battery(p, level); });
  }
  save("ic_shortage_yellow.png", [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kYellow);
    QPainterPath bowl;
    bowl.moveTo(8, 30);
    bowl.lineTo(56, 30);
    // The curve does not reach its control points at y = 50: halfway along it is at 45, which is
    // the bottom of the bowl.
    bowl.cubicTo(54, 50, 10, 50, 8, 30);
    p.drawPath(bowl);
    p.drawEllipse(QPointF(24, 24), 5, 5);
    p.drawEllipse(QPointF(36, 22), 5, 5);
  });
  // A full 408 x 176 picture on an opaque ground, unlike the glyphs. The ring around the lens is a
  // circle in the ground colour drawn over the body, so the order of the shapes matters.
  save(
      "ic_device_default.png",
      [](QPainter& p) {
        p.fillRect(QRect(0, 0, 408, 176), QColor(0xE6, 0xEA, 0xEC));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xB0, 0xBE, 0xC5));
        p.drawRoundedRect(QRectF(164, 58, 80, 52), 10, 10);
        p.setBrush(QColor(0xE6, 0xEA, 0xEC));
        p.drawEllipse(QPointF(204, 84), 18, 18);
        p.setBrush(QColor(0xB0, 0xBE, 0xC5));
        p.drawEllipse(QPointF(204, 84), 10, 10);
        p.drawRect(QRectF(196, 110, 16, 14));
        p.drawRoundedRect(QRectF(178, 122, 52, 8), 4, 4);
      },
      QSize(408, 176));
  return 0;
}
