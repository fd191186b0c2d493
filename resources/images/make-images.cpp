// Draws the client's own artwork into PNG files (and the loading animation into a GIF).
// Built and run by make-images.sh; the pictures it writes are kept in the repository.
//   make-images <output folder>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QTextStream>
#include <QtMath>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

namespace {

// Output folder taken from the command line; every name given to save() and writeLoadingGif() is
// joined to it with '/', and a name may include a subfolder such as imagesMenu.
QString g_out;
// Relative names of the files written, in the order they were written; main sorts them and prints
// them once drawing has finished. A name written twice is listed twice.
QStringList g_written;

// Colours shared by the glyphs and buttons; the Hover and Pressed shades give the second and third
// state of a button. writeLoadingGif interpolates towards kGreen and divides by 255 minus kGreen's
// red channel, so that channel must stay below 255.
const QColor kGreen(0x6e, 0xd5, 0x6c);
const QColor kGreenHover(0x86, 0xe0, 0x84);
const QColor kGreenPressed(0x4f, 0xb8, 0x4d);
const QColor kGrey(0x99, 0x99, 0x99);
const QColor kDarkGrey(0x66, 0x66, 0x66);
const QColor kLight(0xe8, 0xe8, 0xe8);
const QColor kWhite(0xff, 0xff, 0xff);
const QColor kRed(0xf0, 0x4a, 0x5a);
const QColor kRedHover(0xff, 0x6b, 0x79);

// Every piece of text is drawn in this family; where it is not installed Qt substitutes another
// font, so pictures that contain text can differ between machines.
QString fontFamily()
{
    return QStringLiteral("WenQuanYi Micro Hei");
}

using Painter = std::function<void(QPainter&, const QRectF&)>;

void save(const QString& name, const QImage& image)
{
    // mkpath creates any missing folders on the way, so names such as "imagesMenu/play.png" need
    // no folder prepared in advance.
    const QString path = g_out + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        // Exiting at the first failure keeps the run from printing a list of files that were never
        // written.
        std::exit(1);
    }
    g_written << name;
}

void draw(const QString& name, int w, int h, const Painter& paint)
{
    // Every PNG starts here as a fully transparent premultiplied ARGB canvas, and the painter
    // callback receives the whole canvas as r.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
        paint(p, QRectF(0, 0, w, h));
    }
    save(name, image);
}

QPen roundPen(const QColor& c, qreal width)
{
    // Round caps and joins keep the ends of short, thin strokes from looking cut off at these
    // small sizes.
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QRectF inset(const QRectF& r, qreal d)
{
    // Shrinks r by d on all four sides; inset(QRectF(0, 0, 20, 20), 4) gives a 12 by 12 square at
    // (4, 4), and a negative d grows the rectangle.
    return r.adjusted(d, d, -d, -d);
}

// ---- Glyphs, each drawn inside the given square -------------------------------------------------

void playTriangle(QPainter& p, const QRectF& r, const QColor& c)
{
    QPainterPath path;
    // The tip lies at 88% of the width and the back edge at 25%, so the triangle sits a little to
    // the right of the square's centre.
    path.moveTo(r.left() + r.width() * 0.25, r.top() + r.height() * 0.15);
    path.lineTo(r.left() + r.width() * 0.88, r.center().y());
    path.lineTo(r.left() + r.width() * 0.25, r.top() + r.height() * 0.85);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
}

void pauseBars(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Each bar is 22% of the width, set 20% in from the left and right edges, with corners of 30%
    // of the bar width; in a 17.2 px square the bars are about 3.8 px wide.
    const qreal bw = r.width() * 0.22;
    p.drawRoundedRect(QRectF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.12, bw, r.height() * 0.76),
                      bw * 0.3, bw * 0.3);
    p.drawRoundedRect(
        QRectF(r.right() - r.width() * 0.2 - bw, r.top() + r.height() * 0.12, bw, r.height() * 0.76),
        bw * 0.3, bw * 0.3);
}

void skipGlyph(QPainter& p, const QRectF& r, const QColor& c, bool next)
{
    p.save();
    // Only the "next" shape is built; for "previous" the painter is mirrored about the square's
    // centre with translate, scale(-1, 1), translate back, and the save()/restore() pair returns
    // the caller's painter to its earlier transform.
    if (!next) {
        p.translate(r.center());
        p.scale(-1, 1);
        p.translate(-r.center());
    }
    QPainterPath path;
    path.moveTo(r.left() + r.width() * 0.18, r.top() + r.height() * 0.18);
    path.lineTo(r.left() + r.width() * 0.68, r.center().y());
    path.lineTo(r.left() + r.width() * 0.18, r.top() + r.height() * 0.82);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
    // The bar stands just right of the triangle's tip (68% against 70% of the width) and spans the
    // same height band, 18% to 82%.
    p.drawRoundedRect(
        QRectF(r.left() + r.width() * 0.7, r.top() + r.height() * 0.18, r.width() * 0.12, r.height() * 0.64),
        1, 1);
    p.restore();
}

QPainterPath heartPath(const QRectF& r)
{
    QPainterPath path;
    // Four cubic segments run from the bottom tip up the left lobe, into the dip at 25% height,
    // over the right lobe and back to the tip. Some control points lie slightly outside r (at -2%
    // and 102% of the width and above its top), so the outline can reach past r.
    const qreal x = r.left(), y = r.top(), w = r.width(), h = r.height();
    path.moveTo(x + w * 0.5, y + h * 0.95);
    path.cubicTo(x + w * 0.1, y + h * 0.65, x - w * 0.02, y + h * 0.35, x + w * 0.2, y + h * 0.12);
    path.cubicTo(x + w * 0.35, y - h * 0.02, x + w * 0.48, y + h * 0.1, x + w * 0.5, y + h * 0.25);
    path.cubicTo(x + w * 0.52, y + h * 0.1, x + w * 0.65, y - h * 0.02, x + w * 0.8, y + h * 0.12);
    path.cubicTo(x + w * 1.02, y + h * 0.35, x + w * 0.9, y + h * 0.65, x + w * 0.5, y + h * 0.95);
    return path;
}

void heart(QPainter& p, const QRectF& r, const QColor& c, bool filled)
{
    // The 8% inset leaves room for the lobes' overshoot and the outline pen; outlined hearts use a
    // pen of at least 1.2 px so they stay visible at 14 px.
    const QRectF area = inset(r, r.width() * 0.08);
    if (filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
    } else {
        p.setPen(roundPen(c, qMax<qreal>(1.2, r.width() * 0.1)));
        p.setBrush(Qt::NoBrush);
    }
    p.drawPath(heartPath(area));
}

void cross(QPainter& p, const QRectF& r, const QColor& c, qreal width)
{
    // The strokes are the two diagonals of r itself, so callers set the size of the cross by how
    // far they inset r.
    p.setPen(roundPen(c, width));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

void trash(QPainter& p, const QRectF& r, const QColor& c)
{
    const qreal pw = qMax<qreal>(1.2, r.width() * 0.1);
    p.setPen(roundPen(c, pw));
    p.setBrush(Qt::NoBrush);
    // Lid at 22% of the height, handle at 8%, then an open, tapering body from 30% down to 6%
    // above the bottom edge.
    p.drawLine(QPointF(r.left() + r.width() * 0.1, r.top() + r.height() * 0.22),
               QPointF(r.right() - r.width() * 0.1, r.top() + r.height() * 0.22));
    p.drawLine(QPointF(r.left() + r.width() * 0.38, r.top() + r.height() * 0.08),
               QPointF(r.right() - r.width() * 0.38, r.top() + r.height() * 0.08));
    QPainterPath body;
    body.moveTo(r.left() + r.width() * 0.2, r.top() + r.height() * 0.3);
    body.lineTo(r.left() + r.width() * 0.27, r.bottom() - r.height() * 0.06);
    body.lineTo(r.right() - r.width() * 0.27, r.bottom() - r.height() * 0.06);
    body.lineTo(r.right() - r.width() * 0.2, r.top() + r.height() * 0.3);
    p.drawPath(body);
}

void speaker(QPainter& p, const QRectF& r, const QColor& c)
{
    QPainterPath body;
    body.moveTo(r.left() + r.width() * 0.08, r.top() + r.height() * 0.36);
    body.lineTo(r.left() + r.width() * 0.28, r.top() + r.height() * 0.36);
    body.lineTo(r.left() + r.width() * 0.55, r.top() + r.height() * 0.1);
    body.lineTo(r.left() + r.width() * 0.55, r.top() + r.height() * 0.9);
    body.lineTo(r.left() + r.width() * 0.28, r.top() + r.height() * 0.64);
    body.lineTo(r.left() + r.width() * 0.08, r.top() + r.height() * 0.64);
    body.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(body);
    p.setPen(roundPen(c, qMax<qreal>(1.1, r.width() * 0.08)));
    p.setBrush(Qt::NoBrush);
    const QRectF wave(r.left() + r.width() * 0.42, r.top() + r.height() * 0.22, r.width() * 0.4,
                      r.height() * 0.56);
    // Qt arc angles are in sixteenths of a degree, counted anticlockwise from 3 o'clock: a start
    // of -50° with a span of 100° gives one sound wave centred on the right.
    p.drawArc(wave, -50 * 16, 100 * 16);
}

void loopArrows(QPainter& p, const QRectF& r, const QColor& c)
{
    const qreal pw = qMax<qreal>(1.2, r.width() * 0.1);
    const QRectF ring = inset(r, r.width() * 0.16);
    p.setPen(roundPen(c, pw));
    p.setBrush(Qt::NoBrush);
    // The two 150° arcs run from 20° to 170° and from 200° to 350°, leaving 30° gaps at the right
    // and left of the ring where the heads are placed.
    p.drawArc(ring, 20 * 16, 150 * 16);
    p.drawArc(ring, 200 * 16, 150 * 16);
    // arrow heads at the ends of both arcs
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const qreal a = r.width() * 0.2;
    QPainterPath head1;
    // The right head sits a tenth of the ring's height above centre and points down; the left head
    // sits below centre and points up, so both arrows turn the same way round.
    const QPointF e1(ring.right(), ring.center().y() - ring.height() * 0.1);
    head1.moveTo(e1 + QPointF(-a * 0.6, -a * 0.2));
    head1.lineTo(e1 + QPointF(a * 0.6, -a * 0.2));
    head1.lineTo(e1 + QPointF(0, a * 0.6));
    head1.closeSubpath();
    p.drawPath(head1);
    QPainterPath head2;
    const QPointF e2(ring.left(), ring.center().y() + ring.height() * 0.1);
    head2.moveTo(e2 + QPointF(-a * 0.6, a * 0.2));
    head2.lineTo(e2 + QPointF(a * 0.6, a * 0.2));
    head2.lineTo(e2 + QPointF(0, -a * 0.6));
    head2.closeSubpath();
    p.drawPath(head2);
}

void loopOne(QPainter& p, const QRectF& r, const QColor& c)
{
    loopArrows(p, r, c);
    QFont f(fontFamily());
    // At least 5 px so the digit stays drawable in tiny squares; at 15 px the digit is int(6.75) =
    // 6 px.
    f.setPixelSize(qMax(5, int(r.height() * 0.45)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("1"));
}

void shuffle(QPainter& p, const QRectF& r, const QColor& c)
{
    const qreal pw = qMax<qreal>(1.2, r.width() * 0.09);
    p.setPen(roundPen(c, pw));
    p.setBrush(Qt::NoBrush);
    // Both strokes start 8% in from the left and end at rr, 20% in from the right, leaving room
    // for the heads; t and b are 28% in from the top and bottom.
    const qreal l = r.left() + r.width() * 0.08, rr = r.right() - r.width() * 0.2;
    const qreal t = r.top() + r.height() * 0.28, b = r.bottom() - r.height() * 0.28;
    QPainterPath a;
    a.moveTo(l, t);
    // Both control points sit on the vertical centre line, so the two curves cross there in an S
    // shape.
    a.cubicTo(r.center().x(), t, r.center().x(), b, rr, b);
    QPainterPath bpath;
    bpath.moveTo(l, b);
    bpath.cubicTo(r.center().x(), b, r.center().x(), t, rr, t);
    p.drawPath(a);
    p.drawPath(bpath);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const qreal s = r.width() * 0.18;
    // Each head's tip lies s beyond rr, on the end point of its curve, and the head points right.
    for (qreal y : {t, b}) {
        QPainterPath head;
        head.moveTo(rr + s, y);
        head.lineTo(rr - s * 0.3, y - s * 0.8);
        head.lineTo(rr - s * 0.3, y + s * 0.8);
        head.closeSubpath();
        p.drawPath(head);
    }
}

void listLines(QPainter& p, const QRectF& r, const QColor& c)
{
    // The pen width follows the height because the caller's rectangle is wider than it is tall;
    // with round caps, drawPoint leaves a dot as wide as the pen.
    const qreal pw = qMax<qreal>(1.2, r.height() * 0.12);
    p.setPen(roundPen(c, pw));
    for (int i = 0; i < 3; ++i) {
        // Rows fall at 20%, 50% and 80% of the height.
        const qreal y = r.top() + r.height() * (0.2 + 0.3 * i);
        p.drawPoint(QPointF(r.left() + r.width() * 0.1, y));
        p.drawLine(QPointF(r.left() + r.width() * 0.3, y), QPointF(r.right() - r.width() * 0.08, y));
    }
}

void magnifier(QPainter& p, const QRectF& r, const QColor& c)
{
    const qreal pw = qMax<qreal>(1.3, r.width() * 0.12);
    p.setPen(roundPen(c, pw));
    p.setBrush(Qt::NoBrush);
    // The lens fills 55% of the square from its top-left 10% corner, and the handle runs
    // diagonally from 60% to 90%.
    const QRectF lens(r.left() + r.width() * 0.1, r.top() + r.height() * 0.1, r.width() * 0.55,
                      r.height() * 0.55);
    p.drawEllipse(lens);
    p.drawLine(QPointF(r.left() + r.width() * 0.6, r.top() + r.height() * 0.6),
               QPointF(r.right() - r.width() * 0.1, r.bottom() - r.height() * 0.1));
}

void chevron(QPainter& p, const QRectF& r, const QColor& c, bool right)
{
    p.setPen(roundPen(c, qMax<qreal>(1.5, r.width() * 0.1)));
    p.setBrush(Qt::NoBrush);
    // The arms reach 2d above and below the centre and d to either side, so each chevron is 2d
    // wide and 4d tall around the centre of r.
    const qreal cx = r.center().x(), cy = r.center().y(), d = r.width() * 0.16;
    if (right) {
        p.drawPolyline(
            QPolygonF({QPointF(cx - d, cy - 2 * d), QPointF(cx + d, cy), QPointF(cx - d, cy + 2 * d)}));
    } else {
        p.drawPolyline(
            QPolygonF({QPointF(cx + d, cy - 2 * d), QPointF(cx - d, cy), QPointF(cx + d, cy + 2 * d)}));
    }
}

void star(QPainter& p, const QRectF& r, const QColor& c)
{
    QPolygonF poly;
    const QPointF ctr = r.center();
    const qreal outer = r.width() * 0.46, inner = r.width() * 0.2;
    // Ten corners alternate between an outer radius of 46% and an inner one of 20% of the width,
    // 36° apart, starting straight up at -90°; every corner is moved down by 4% of the height.
    for (int i = 0; i < 10; ++i) {
        const qreal rad = (i % 2) ? inner : outer;
        const qreal ang = -M_PI / 2 + i * M_PI / 5;
        poly << ctr + QPointF(rad * std::cos(ang), rad * std::sin(ang) + r.height() * 0.04);
    }
    p.setPen(roundPen(c, qMax<qreal>(1.2, r.width() * 0.07)));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(poly);
}

void grid(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(roundPen(c, qMax<qreal>(1.2, r.width() * 0.07)));
    p.setBrush(Qt::NoBrush);
    // Tiles are 34% of the width with a 10% gap, starting 11% in: 0.11 + 0.34 + 0.10 + 0.34 =
    // 0.89, so the margin on the right and bottom is also 11%. The bottom-right tile is a circle.
    const qreal s = r.width() * 0.34, g = r.width() * 0.1;
    const qreal x0 = r.left() + r.width() * 0.11, y0 = r.top() + r.height() * 0.11;
    p.drawRoundedRect(QRectF(x0, y0, s, s), 2, 2);
    p.drawRoundedRect(QRectF(x0 + s + g, y0, s, s), 2, 2);
    p.drawRoundedRect(QRectF(x0, y0 + s + g, s, s), 2, 2);
    p.drawEllipse(QRectF(x0 + s + g, y0 + s + g, s, s));
}

void video(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(roundPen(c, qMax<qreal>(1.2, r.width() * 0.07)));
    p.setBrush(Qt::NoBrush);
    const QRectF screen(r.left() + r.width() * 0.06, r.top() + r.height() * 0.18, r.width() * 0.88,
                        r.height() * 0.64);
    p.drawRoundedRect(screen, r.width() * 0.1, r.width() * 0.1);
    // The play triangle reuses playTriangle on the screen, inset by 22% of the screen's height
    // with its left edge moved a further 12% of the screen's width.
    playTriangle(p, inset(screen, screen.height() * 0.22).adjusted(screen.width() * 0.12, 0, 0, 0), c);
}

void bell(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(roundPen(c, qMax<qreal>(1.2, r.width() * 0.07)));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    const qreal x = r.left(), y = r.top(), w = r.width(), h = r.height();
    // Three curves trace the left flank, the dome and the right flank; closeSubpath adds the
    // straight rim at 75% of the height.
    path.moveTo(x + w * 0.15, y + h * 0.75);
    path.cubicTo(x + w * 0.25, y + h * 0.62, x + w * 0.22, y + h * 0.5, x + w * 0.25, y + h * 0.38);
    path.cubicTo(x + w * 0.3, y + h * 0.15, x + w * 0.7, y + h * 0.15, x + w * 0.75, y + h * 0.38);
    path.cubicTo(x + w * 0.78, y + h * 0.5, x + w * 0.75, y + h * 0.62, x + w * 0.85, y + h * 0.75);
    path.closeSubpath();
    p.drawPath(path);
    // A start of 180° with a span of 180° draws the lower half of the small ellipse, the clapper
    // under the rim, and the line above is the top knob.
    p.drawArc(QRectF(x + w * 0.4, y + h * 0.72, w * 0.2, h * 0.16), 180 * 16, 180 * 16);
    p.drawLine(QPointF(x + w * 0.5, y + h * 0.08), QPointF(x + w * 0.5, y + h * 0.18));
}

void note(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const qreal x = r.left(), y = r.top(), w = r.width(), h = r.height();
    // Two filled heads; each stem rises from a head's right side, and the wider beam joins the
    // stem tops, the right one higher (10% against 20% of the height).
    p.drawEllipse(QRectF(x + w * 0.12, y + h * 0.62, w * 0.3, h * 0.24));
    p.drawEllipse(QRectF(x + w * 0.56, y + h * 0.52, w * 0.3, h * 0.24));
    p.setPen(roundPen(c, qMax<qreal>(1.2, w * 0.08)));
    p.drawLine(QPointF(x + w * 0.38, y + h * 0.72), QPointF(x + w * 0.38, y + h * 0.2));
    p.drawLine(QPointF(x + w * 0.82, y + h * 0.62), QPointF(x + w * 0.82, y + h * 0.1));
    p.setPen(roundPen(c, qMax<qreal>(1.5, w * 0.12)));
    p.drawLine(QPointF(x + w * 0.38, y + h * 0.2), QPointF(x + w * 0.82, y + h * 0.1));
}

void plus(QPainter& p, const QRectF& r, const QColor& c, qreal width)
{
    p.setPen(roundPen(c, width));
    // Both strokes span the whole of r, so callers size the plus through the rectangle they pass.
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
}

void check(QPainter& p, const QRectF& r, const QColor& c, qreal width)
{
    p.setPen(roundPen(c, width));
    p.setBrush(Qt::NoBrush);
    // Short stroke from the middle of the left edge down to the bottom at 38% of the width, then
    // the long stroke up to the top-right corner.
    p.drawPolyline(
        QPolygonF({QPointF(r.left(), r.center().y()), QPointF(r.left() + r.width() * 0.38, r.bottom()),
                   QPointF(r.right(), r.top())}));
}

void power(QPainter& p, const QRectF& r, const QColor& c)
{
    const qreal pw = qMax<qreal>(1.3, r.width() * 0.1);
    p.setPen(roundPen(c, pw));
    p.setBrush(Qt::NoBrush);
    const QRectF ring = inset(r, r.width() * 0.15);
    // A 300° arc from 120° ends at 60°, leaving a 60° gap centred on the top, where the stem runs
    // from 8% of the height down to the centre.
    p.drawArc(ring, 120 * 16, 300 * 16);
    p.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.08), QPointF(r.center().x(), r.center().y()));
}

void person(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(roundPen(c, qMax<qreal>(1.3, r.width() * 0.08)));
    p.setBrush(Qt::NoBrush);
    // The head circle spans 36% of the square; for the shoulders only the upper half of the
    // ellipse is drawn (0 to 180°), so its unseen lower half may extend past the bottom of r.
    p.drawEllipse(
        QRectF(r.left() + r.width() * 0.32, r.top() + r.height() * 0.1, r.width() * 0.36, r.height() * 0.36));
    p.drawArc(
        QRectF(r.left() + r.width() * 0.14, r.top() + r.height() * 0.54, r.width() * 0.72, r.height() * 0.7),
        0, 180 * 16);
}

void coin(QPainter& p, const QRectF& r, const QColor& face, const QColor& rim, const QColor& mark)
{
    // The rim pen is at least 1 px and the disc is inset 6% so the rim is not cut off at the image
    // edge.
    p.setPen(QPen(rim, qMax<qreal>(1.0, r.width() * 0.08)));
    p.setBrush(face);
    p.drawEllipse(inset(r, r.width() * 0.06));
    QFont f(fontFamily());
    // The letter is 60% of the height but at least 6 px; a 16 px coin gets int(9.6) = 9 px.
    f.setPixelSize(qMax(6, int(r.height() * 0.6)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(mark);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("T"));
}

void crown(QPainter& p, const QRectF& r, const QColor& c)
{
    QPainterPath path;
    const qreal x = r.left(), y = r.top(), w = r.width(), h = r.height();
    // Outline from the bottom left, up to three points (the middle one highest, at 22% of the
    // height), back down on the right; the band below is a separate rectangle.
    path.moveTo(x + w * 0.08, y + h * 0.7);
    path.lineTo(x + w * 0.08, y + h * 0.32);
    path.lineTo(x + w * 0.32, y + h * 0.5);
    path.lineTo(x + w * 0.5, y + h * 0.22);
    path.lineTo(x + w * 0.68, y + h * 0.5);
    path.lineTo(x + w * 0.92, y + h * 0.32);
    path.lineTo(x + w * 0.92, y + h * 0.7);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
    p.drawRect(QRectF(x + w * 0.08, y + h * 0.74, w * 0.84, h * 0.08));
}

void downArrow(QPainter& p, const QRectF& r, const QColor& c)
{
    const qreal pw = qMax<qreal>(1.3, r.width() * 0.1);
    p.setPen(roundPen(c, pw));
    // The shaft stops at 65% of the height, just above the head's point at 68%, and the base line
    // is 10% above the bottom.
    p.drawLine(QPointF(r.center().x(), r.top() + r.height() * 0.1),
               QPointF(r.center().x(), r.top() + r.height() * 0.65));
    p.drawPolyline(QPolygonF({QPointF(r.left() + r.width() * 0.25, r.top() + r.height() * 0.42),
                              QPointF(r.center().x(), r.top() + r.height() * 0.68),
                              QPointF(r.right() - r.width() * 0.25, r.top() + r.height() * 0.42)}));
    p.drawLine(QPointF(r.left() + r.width() * 0.15, r.bottom() - r.height() * 0.1),
               QPointF(r.right() - r.width() * 0.15, r.bottom() - r.height() * 0.1));
}

void windowGlyph(QPainter& p, const QRectF& r, const QColor& c, bool small)
{
    p.setPen(roundPen(c, qMax<qreal>(1.2, r.width() * 0.08)));
    p.setBrush(Qt::NoBrush);
    // The frame is inset 12%, with a title line at a quarter of its height.
    const QRectF big = inset(r, r.width() * 0.12);
    p.drawRoundedRect(big, 1.5, 1.5);
    p.drawLine(QPointF(big.left(), big.top() + big.height() * 0.25),
               QPointF(big.right(), big.top() + big.height() * 0.25));
    if (small) {
        // With small set, a filled rectangle fills much of the frame's lower-right quarter,
        // starting just below its centre.
        p.setBrush(c);
        p.drawRect(QRectF(big.center().x(), big.center().y() + big.height() * 0.05, big.width() * 0.35,
                          big.height() * 0.28));
    }
}

// ---- Families of button pictures -----------------------------------------------------------------

void circleButton(const QString& name, int size, const QColor& fill, const QColor& glyph,
                  const std::function<void(QPainter&, const QRectF&, const QColor&)>& g)
{
    draw(name, size, size, [&](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        // The disc is inset half a pixel so its antialiased edge is not cut off by the image
        // border; the glyph gets the central 40%, a 17.2 px square for a 43 px button.
        p.setBrush(fill);
        p.drawEllipse(inset(r, 0.5));
        g(p, inset(r, size * 0.3), glyph);
    });
}

void ringButton(const QString& name, int size, const QColor& c,
                const std::function<void(QPainter&, const QRectF&, const QColor&)>& g)
{
    draw(name, size, size, [&](QPainter& p, const QRectF& r) {
        // The ring is 4.5% of the size but at least 1.2 px; the glyph square is inset 32%, about
        // 14 px for a 39 px button.
        p.setPen(QPen(c, qMax(1.2, size * 0.045)));
        p.setBrush(Qt::white);
        p.drawEllipse(inset(r, size * 0.05));
        g(p, inset(r, size * 0.32), c);
    });
}

void glyphOnly(const QString& name, int w, int h, const QColor& c,
               const std::function<void(QPainter&, const QRectF&, const QColor&)>& g, qreal margin = 0.0)
{
    draw(name, w, h, [&](QPainter& p, const QRectF& r) {
        // The largest square that fits is centred in the canvas: a 15 by 14 canvas gives a 14 px
        // square starting at x = 0.5. margin is a fraction of that side, so 0.04 on 24 px insets
        // 0.96 px.
        const qreal side = qMin(r.width(), r.height());
        QRectF square(0, 0, side, side);
        square.moveCenter(r.center());
        g(p, inset(square, side * margin), c);
    });
}

// Light button pictures on the green title bar: glyph alone, a soft disc on hover and press.
void titleButton(const QString& base, const std::function<void(QPainter&, const QRectF&, const QColor&)>& g)
{
    // Three files come from each base name: base.png with no disc, base1.png with a disc of alpha
    // 50 and base2.png with alpha 90, all 26 px square.
    const int size = 26;
    const QString names[3] = {base + ".png", base + "1.png", base + "2.png"};
    const int discAlpha[3] = {0, 50, 90};
    for (int i = 0; i < 3; ++i) {
        draw(names[i], size, size, [&](QPainter& p, const QRectF& r) {
            if (discAlpha[i] > 0) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(255, 255, 255, discAlpha[i]));
                p.drawEllipse(inset(r, 1));
            }
            // The glyph area is inset 7.5 px, leaving an 11 px square; the plain state draws the
            // glyph at alpha 225, the others at full white.
            g(p, inset(r, 7.5), QColor(255, 255, 255, i == 0 ? 225 : 255));
        });
    }
}

void pill(const QString& name, int w, int h, const QColor& fill, const QColor& border)
{
    draw(name, w, h, [&](QPainter& p, const QRectF& r) {
        // A border colour with alpha 0, such as QColor(Qt::transparent), means no outline at all.
        p.setPen(border.alpha() ? QPen(border, 1) : Qt::NoPen);
        p.setBrush(fill);
        const QRectF box = inset(r, 0.5);
        // A corner radius of half the box height makes both ends full semicircles.
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    });
}

// White card of a dialog with a soft border and a thin green band on top.
void card(const QString& name, int w, int h, bool band)
{
    draw(name, w, h, [&](QPainter& p, const QRectF& r) {
        // The box is inset half a pixel so the 1 px border falls on whole pixels.
        const QRectF box = inset(r, 0.5);
        p.setPen(QPen(QColor(0xd8, 0xd8, 0xd8), 1));
        p.setBrush(kWhite);
        p.drawRoundedRect(box, 8, 8);
        if (band) {
            // The 5 px band is clipped to the card's rounded outline so its top corners follow the
            // card's; it is drawn after the border and covers the border along the top.
            QPainterPath clip;
            clip.addRoundedRect(box, 8, 8);
            p.setClipPath(clip);
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen);
            p.drawRect(QRectF(0, 0, w, 5));
        }
    });
}

// Pop-up panel with a small pointer on one edge.
void popupPanel(const QString& name, int w, int h, qreal pointerX, bool pointerOnTop)
{
    draw(name, w, h, [&](QPainter& p, const QRectF& r) {
        // The body gives up tip pixels on the pointer's side, so the pointer fits inside the
        // image.
        const qreal tip = 8;
        QRectF body = inset(r, 1.5);
        if (pointerOnTop) {
            body.setTop(body.top() + tip);
        } else {
            body.setBottom(body.bottom() - tip);
        }
        QPainterPath path;
        path.addRoundedRect(body, 6, 6);
        QPainterPath pointer;
        if (pointerOnTop) {
            // The pointer's base sits 1 px inside the body, so the union overlaps and leaves no
            // seam. For SearchBack.png (pointerX 40) the base runs from x 32 to 48 at y 10.5 and
            // the apex is at y 1.5.
            pointer.moveTo(pointerX - tip, body.top() + 1);
            pointer.lineTo(pointerX, r.top() + 1.5);
            pointer.lineTo(pointerX + tip, body.top() + 1);
        } else {
            pointer.moveTo(pointerX - tip, body.bottom() - 1);
            pointer.lineTo(pointerX, r.bottom() - 1.5);
            pointer.lineTo(pointerX + tip, body.bottom() - 1);
        }
        pointer.closeSubpath();
        // united() merges body and pointer into one outline, so the border runs around the pointer
        // without a line across its base.
        path = path.united(pointer);
        p.setPen(QPen(QColor(0xd8, 0xd8, 0xd8), 1));
        p.setBrush(kWhite);
        p.drawPath(path);
    });
}

void text(QPainter& p, const QRectF& r, const QString& s, int pixelSize, const QColor& c, bool bold = false,
          int flags = Qt::AlignCenter)
{
    // Pixel sizes, not point sizes, keep the text the same size in the image whatever the screen's
    // DPI.
    QFont f(fontFamily());
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, flags, s);
}

// ---- GIF writer for the loading animation ---------------------------------------------------------

class GifWriter
{
public:
    // Only the low 8 bits of b are kept.
    void byte(int b) { data.push_back(char(b & 0xff)); }
    // GIF stores 16-bit values low byte first: word(60) writes 0x3c and then 0x00.
    void word(int w)
    {
        byte(w & 0xff);
        byte((w >> 8) & 0xff);
    }
    void bytes(const char* s, int n)
    {
        for (int i = 0; i < n; ++i) {
            byte(s[i]);
        }
    }

    // LZW with an 8-bit minimum code size, written in sub-blocks.
    void imageData(const std::vector<unsigned char>& pixels)
    {
        // Codes 0 to 255 stand for single palette indices, 256 clears the table, 257 ends the
        // data, and new strings get codes from 258 up; codes start 9 bits wide.
        const int minCode = 8, clearCode = 256, endCode = 257;
        std::vector<unsigned char> out;
        unsigned long bitBuffer = 0;
        int bitCount = 0;
        int codeSize = minCode + 1;
        // Codes are packed least significant bit first and whole bytes are moved out as they fill:
        // the first clear code (256 in 9 bits) writes 0x00 and leaves one bit pending.
        auto putCode = [&](int code) {
            bitBuffer |= static_cast<unsigned long>(code) << bitCount;
            bitCount += codeSize;
            while (bitCount >= 8) {
                out.push_back(static_cast<unsigned char>(bitBuffer & 0xff));
                bitBuffer >>= 8;
                bitCount -= 8;
            }
        };
        // Maps a pair of (code for the string so far, next index) to the code for the longer
        // string.
        std::map<std::pair<int, int>, int> table;
        int nextCode = endCode + 1;
        putCode(clearCode);
        // With no pixels, prefix 0 is still written at the end, so the stream decodes to one pixel
        // of index 0.
        int prefix = pixels.empty() ? 0 : pixels[0];
        for (size_t i = 1; i < pixels.size(); ++i) {
            const int k = pixels[i];
            auto it = table.find({prefix, k});
            // While the longer string is already known, the code grows the string and nothing is
            // written.
            if (it != table.end()) {
                prefix = it->second;
                continue;
            }
            putCode(prefix);
            // Code width grows with the table and stops at 12 bits; once all 4096 codes are in
            // use, a clear code is written and the table and width start over.
            if (nextCode < 4096) {
                table[{prefix, k}] = nextCode++;
                if (nextCode > (1 << codeSize) && codeSize < 12) {
                    ++codeSize;
                }
            } else {
                putCode(clearCode);
                table.clear();
                nextCode = endCode + 1;
                codeSize = minCode + 1;
            }
            prefix = k;
        }
        putCode(prefix);
        putCode(endCode);
        // Leftover bits are padded with zeros into one last byte.
        if (bitCount > 0) {
            out.push_back(static_cast<unsigned char>(bitBuffer & 0xff));
        }
        // The minimum code size comes first, then the data in sub-blocks of at most 255 bytes,
        // each preceded by its length: 600 bytes become blocks of 255, 255 and 90. A zero-length
        // block ends the image.
        byte(minCode);
        for (size_t pos = 0; pos < out.size(); pos += 255) {
            const int n = int(qMin<size_t>(255, out.size() - pos));
            byte(n);
            bytes(reinterpret_cast<const char*>(out.data() + pos), n);
        }
        byte(0);
    }

    // The whole file is built in memory and written in one go by writeLoadingGif.
    std::vector<char> data;
};

// Spinner of green dots on a transparent background; the palette runs from white to green, so the
// anti-aliased edges (drawn over white) keep their shades.
void writeLoadingGif(const QString& name, int size, int frames)
{
    // Index 1 is white and index 255 is kGreen, linear in between with t = (index - 1) / 254;
    // index 0 is set to white separately and later marked transparent.
    auto colorAt = [](int index) {
        const qreal t = (index - 1) / 254.0;
        return QColor(int(255 + (kGreen.red() - 255) * t), int(255 + (kGreen.green() - 255) * t),
                      int(255 + (kGreen.blue() - 255) * t));
    };
    GifWriter gif;
    gif.bytes("GIF89a", 6);
    // Logical screen width and height in pixels.
    gif.word(size);
    gif.word(size);
    // 0xf7 is binary 1111 0111: a global table is present, 8-bit colour resolution, not sorted,
    // and a size field of 7, giving 2^(7 + 1) = 256 entries. The two bytes after it are the
    // background index 0 and no aspect ratio.
    gif.byte(0xf7); // global colour table of 256 entries
    gif.byte(0);
    gif.byte(0);
    for (int i = 0; i < 256; ++i) {
        const QColor c = i == 0 ? kWhite : colorAt(i);
        gif.byte(c.red());
        gif.byte(c.green());
        gif.byte(c.blue());
    }
    // NETSCAPE2.0 application extension: a 3-byte sub-block holding 1 and a loop count of 0, which
    // viewers take as repeating for ever, then a terminator.
    gif.byte(0x21); // loop for ever
    gif.byte(0xff);
    gif.byte(11);
    gif.bytes("NETSCAPE2.0", 11);
    gif.byte(3);
    gif.byte(1);
    gif.word(0);
    gif.byte(0);

    const int dots = 8;
    for (int f = 0; f < frames; ++f) {
        // Frames are painted opaque on white, so antialiased edges blend only towards white, which
        // the palette can represent.
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            for (int d = 0; d < dots; ++d) {
                // Dot d has age (f - d + 8) % 8, so the dot whose number equals f mod 8 is the
                // newest. At f = 3, dot 3 has strength 1, dot 2 has 0.875 and dot 4 has 0.125.
                const int age = (f - d + dots) % dots;
                const qreal strength = 1.0 - age / qreal(dots);
                // Dots sit on a ring of 34% of the size, starting at the top and going clockwise
                // in screen coordinates.
                const qreal ang = 2 * M_PI * d / dots - M_PI / 2;
                const QPointF ctr(size / 2.0 + size * 0.34 * std::cos(ang),
                                  size / 2.0 + size * 0.34 * std::sin(ang));
                // Radius runs from 4.5% of the size for an old dot to 8.5% for the newest.
                const qreal rad = size * (0.045 + 0.04 * strength);
                // Colour indices cover 25% to 100% of the range: strength 1 gives 1 + 254 = 255,
                // which is kGreen, and strength 0.125 gives 1 + int(254 * 0.34375) = 88.
                p.setBrush(colorAt(1 + int(254 * (0.25 + 0.75 * strength))));
                p.drawEllipse(ctr, rad, rad);
            }
        }
        std::vector<unsigned char> pixels;
        pixels.reserve(size * size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Everything drawn is a mix of white and kGreen, so the red channel alone recovers
                // the mix: red 110 gives t = 145 / 145 = 1 and index 255.
                const int red = qRed(image.pixel(x, y));
                const qreal t = (255 - red) / qreal(255 - kGreen.red());
                // Pixels with t below 0.03, a red of about 251 or more, become index 0 and are
                // transparent, so the nearly white halo around each dot disappears.
                const int index = t < 0.03 ? 0 : 1 + qBound(0, int(t * 254 + 0.5), 254);
                pixels.push_back(static_cast<unsigned char>(index));
            }
        }
        gif.byte(0x21); // graphic control: restore background, 80 ms, index 0 transparent
        gif.byte(0xf9);
        gif.byte(4);
        // 0x09 sets disposal method 2 (restore to background) and the transparency flag; the delay
        // is 8 hundredths of a second, and the next bytes are transparent index 0 and the block
        // terminator.
        gif.byte(0x09);
        gif.word(8);
        gif.byte(0);
        gif.byte(0);
        // Image descriptor: the frame covers the whole screen from (0, 0), and a final packed byte
        // of 0 means no local table and no interlacing.
        gif.byte(0x2c);
        gif.word(0);
        gif.word(0);
        gif.word(size);
        gif.word(size);
        gif.byte(0);
        gif.imageData(pixels);
    }
    // GIF trailer.
    gif.byte(0x3b);

    // Written here rather than through save(), so no folder is created and the name must not lead
    // into a missing folder.
    QFile file(g_out + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(gif.data.data(), qint64(gif.data.size())) != qint64(gif.data.size())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    g_written << name;
}

using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;

void drawAll()
{
    // Application and window icons.
    draw("app.png", 64, 64, [](QPainter& p, const QRectF& r) {
        // Diagonal gradient from the hover shade to the pressed shade; the note is inset 14 px, so
        // it fills a 36 px square.
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, kGreenHover);
        g.setColorAt(1, kGreenPressed);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(inset(r, 2), 14, 14);
        note(p, inset(r, 14), kWhite);
    });
    draw("logo.png", 77, 29, [](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        p.drawRoundedRect(inset(r, 1), 6, 6);
        note(p, QRectF(5, 5, 19, 19), kGreen);
        // The wordmark is 17 px bold in the 51 px to the right of the note.
        text(p, QRectF(24, 0, 51, 29), QStringLiteral("tuvo"), 17, kGreenPressed, true);
    });

    // Title bar.
    draw("bkTitle.png", 1000, 50, [](QPainter& p, const QRectF& r) {
        // A horizontal gradient 1000 px wide.
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, QColor(0x5c, 0xc8, 0x5a));
        g.setColorAt(1, QColor(0x74, 0xd9, 0x72));
        p.fillRect(r, g);
    });
    draw("user_btn_bk.png", 28, 28, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(QColor(255, 255, 255, 230), 2));
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawEllipse(inset(r, 1));
    });
    // For each chevron the plain name is the dimmed state (alpha 170) and the name ending in 1 is
    // full white.
    glyphOnly("left.png", 20, 20, QColor(255, 255, 255, 170),
              [](QPainter& p, const QRectF& r, const QColor& c) { chevron(p, r, c, false); });
    glyphOnly("left1.png", 20, 20, kWhite,
              [](QPainter& p, const QRectF& r, const QColor& c) { chevron(p, r, c, false); });
    glyphOnly("right.png", 20, 20, QColor(255, 255, 255, 170),
              [](QPainter& p, const QRectF& r, const QColor& c) { chevron(p, r, c, true); });
    glyphOnly("right1.png", 20, 20, kWhite,
              [](QPainter& p, const QRectF& r, const QColor& c) { chevron(p, r, c, true); });
    // A translucent pill on the green bar; half the height as radius rounds both ends.
    draw("search_bk.png", 240, 26, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(QColor(255, 255, 255, 120), 1));
        p.setBrush(QColor(255, 255, 255, 60));
        const QRectF box = inset(r, 0.5);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    });
    glyphOnly("search.png", 15, 15, kWhite, magnifier);
    // Each titleButton call writes three files: the plain, "1" and "2" names.
    titleButton("tuoguan", [](QPainter& p, const QRectF& r, const QColor& c) { windowGlyph(p, r, c, true); });
    titleButton("min", [](QPainter& p, const QRectF& r, const QColor& c) {
        p.setPen(roundPen(c, 1.6));
        // The line sits 1 px below the centre of the 11 px glyph square.
        p.drawLine(QPointF(r.left(), r.center().y() + 1), QPointF(r.right(), r.center().y() + 1));
    });
    titleButton("max", [](QPainter& p, const QRectF& r, const QColor& c) {
        p.setPen(roundPen(c, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(inset(r, 0.5), 1.5, 1.5);
    });
    titleButton("close",
                [](QPainter& p, const QRectF& r, const QColor& c) { cross(p, inset(r, 0.5), c, 1.6); });

    // Left navigation bar: grey normal icons, green selected ones.
    const std::pair<QString, Glyph> nav[] = {
        {"tuijian1.png", star}, {"pindao1.png", grid}, {"mv1.png", video}, {"bell1.png", bell}};
    // The loop pairs nav[i] with navSelected[i] by position, so both arrays must stay in the same
    // order; each glyph is drawn grey for the first name and green for the second.
    const QString navSelected[] = {"tujian3.png", "piandao3.png", "mv3.png", "bell3.png"};
    for (int i = 0; i < 4; ++i) {
        glyphOnly(nav[i].first, 24, 24, kGrey, nav[i].second, 0.04);
        glyphOnly(navSelected[i], 24, 24, kGreen, nav[i].second, 0.04);
    }
    // The outlined and filled states share a plus inset 12 px, a 14 px cross, with a 2.4 px
    // stroke.
    draw("fabu1.png", 38, 38, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(kGreen, 2));
        p.setBrush(kWhite);
        p.drawEllipse(inset(r, 2));
        plus(p, inset(r, 12), kGreen, 2.4);
    });
    draw("fabu2.png", 38, 38, [](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(inset(r, 1));
        plus(p, inset(r, 12), kWhite, 2.4);
    });
    // Grey and green dots, 10 px across in a 12 px image.
    draw("point1.png", 12, 12, [](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xd6, 0xd6, 0xd6));
        p.drawEllipse(inset(r, 1));
    });
    draw("point2.png", 12, 12, [](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(inset(r, 1));
    });

    // Bottom player bar and mini player.
    ringButton("last2.png", 39, kGrey,
               [](QPainter& p, const QRectF& r, const QColor& c) { skipGlyph(p, r, c, false); });
    // For both skip buttons the name ending in 2 is grey, 1 is green and 3 is the pressed green.
    ringButton("last1.png", 39, kGreen,
               [](QPainter& p, const QRectF& r, const QColor& c) { skipGlyph(p, r, c, false); });
    ringButton("last3.png", 39, kGreenPressed,
               [](QPainter& p, const QRectF& r, const QColor& c) { skipGlyph(p, r, c, false); });
    ringButton("next2.png", 39, kGrey,
               [](QPainter& p, const QRectF& r, const QColor& c) { skipGlyph(p, r, c, true); });
    ringButton("next1.png", 39, kGreen,
               [](QPainter& p, const QRectF& r, const QColor& c) { skipGlyph(p, r, c, true); });
    ringButton("next3.png", 39, kGreenPressed,
               [](QPainter& p, const QRectF& r, const QColor& c) { skipGlyph(p, r, c, true); });
    const Glyph playGlyph = [](QPainter& p, const QRectF& r, const QColor& c) {
        // The triangle is moved right by 5% of its square; the play files take 2 for green, 1 for
        // hover and 3 for pressed.
        playTriangle(p, r.translated(r.width() * 0.05, 0), c);
    };
    circleButton("play2.png", 43, kGreen, kWhite, playGlyph);
    circleButton("play1.png", 43, kGreenHover, kWhite, playGlyph);
    circleButton("play3.png", 43, kGreenPressed, kWhite, playGlyph);
    circleButton("pause2.png", 43, kGreen, kWhite, pauseBars);
    circleButton("pause1.png", 43, kGreenHover, kWhite, pauseBars);
    circleButton("pause3.png", 43, kGreenPressed, kWhite, pauseBars);
    // A grey placeholder with a note, for when there is nothing else to show.
    draw("play_moren.png", 40, 40, [](QPainter& p, const QRectF& r) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, QColor(0xee, 0xee, 0xee));
        g.setColorAt(1, QColor(0xd4, 0xd4, 0xd4));
        p.fillRect(r, g);
        note(p, inset(r, 10), QColor(0xb0, 0xb0, 0xb0));
    });
    for (const bool max : {true, false}) {
        // max is captured by value, and each pass writes one of the two files.
        draw(max ? "musicInfoMax.png" : "musicInfoMin.png", 40, 40, [max](QPainter& p, const QRectF& r) {
            p.fillRect(r, QColor(0, 0, 0, 110));
            p.setPen(roundPen(kWhite, 2));
            const qreal a = 9, b = 31;
            if (max) {
                // With max the L shapes sit at the top-left and bottom-right corners (9 and 31 px)
                // with 7 px arms; otherwise the L shapes are moved 8 px inwards and point towards
                // the centre.
                p.drawPolyline(QPolygonF({QPointF(a, a + 7), QPointF(a, a), QPointF(a + 7, a)}));
                p.drawPolyline(QPolygonF({QPointF(b, b - 7), QPointF(b, b), QPointF(b - 7, b)}));
            } else {
                p.drawPolyline(QPolygonF({QPointF(a + 8, a), QPointF(a + 8, a + 8), QPointF(a, a + 8)}));
                p.drawPolyline(QPolygonF({QPointF(b - 8, b), QPointF(b - 8, b - 8), QPointF(b, b - 8)}));
            }
        });
    }
    const struct
    {
        const char* names[3];
        Glyph glyph;
    } playTypes[] = {{{"type3.png", "type4.png", "type34.png"}, loopArrows},
                     {{"type1.png", "type2.png", "type21.png"}, loopOne},
                     {{"type5.png", "type6.png", "type65.png"}, shuffle}};
    // The first, second and third name in each row of playTypes gets grey, green and pressed green
    // by index; the del and close_play pictures below use the same order.
    const QColor stateColours[3] = {kGrey, kGreen, kGreenPressed};
    for (const auto& type : playTypes) {
        for (int i = 0; i < 3; ++i) {
            glyphOnly(type.names[i], 15, 15, stateColours[i], type.glyph);
        }
    }
    // Files 1 and 2 are filled hearts in red and hover red; files 3 and 4 are outlines in grey and
    // red.
    glyphOnly("like1.png", 15, 14, kRed,
              [](QPainter& p, const QRectF& r, const QColor& c) { heart(p, r, c, true); });
    glyphOnly("like2.png", 15, 14, kRedHover,
              [](QPainter& p, const QRectF& r, const QColor& c) { heart(p, r, c, true); });
    glyphOnly("like3.png", 15, 14, kGrey,
              [](QPainter& p, const QRectF& r, const QColor& c) { heart(p, r, c, false); });
    glyphOnly("like4.png", 15, 14, kRed,
              [](QPainter& p, const QRectF& r, const QColor& c) { heart(p, r, c, false); });
    for (int i = 0; i < 3; ++i) {
        // Names del1.png to del3.png come from arg(i + 1).
        glyphOnly(QStringLiteral("del%1.png").arg(i + 1), 14, 14, stateColours[i], trash);
    }
    glyphOnly("shengyin1.png", 14, 14, kGrey, speaker);
    glyphOnly("shengyin2.png", 14, 14, kGreen, speaker);
    const struct
    {
        const char* name;
        QColor colour;
        bool filled;
    } listButtons[] = {{"list3.png", kGrey, false},
                       {"list4.png", kGreen, false},
                       {"list1.png", kGreen, true},
                       {"list2.png", kGreenHover, true}};
    // Outlined buttons draw their lines in the border colour; filled ones draw them in white.
    for (const auto& button : listButtons) {
        draw(button.name, 38, 18, [&](QPainter& p, const QRectF& r) {
            const QRectF box = inset(r, 1);
            p.setPen(QPen(button.colour, 1.2));
            p.setBrush(button.filled ? button.colour : QColor(Qt::transparent));
            p.drawRoundedRect(box, 4, 4);
            // The fixed 18 by 10 area is centred in the 38 by 18 button: 10 + 9 = 19 across and 4
            // + 5 = 9 down.
            listLines(p, QRectF(10, 4, 18, 10), button.filled ? kWhite : button.colour);
        });
    }
    draw("slider.png", 10, 10, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(kGreen, 2));
        p.setBrush(kWhite);
        p.drawEllipse(inset(r, 1));
    });
    // A 15 px ring in the middle of a 35 px transparent image.
    draw("slider1.png", 35, 35, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(kGreen, 3));
        p.setBrush(kWhite);
        p.drawEllipse(inset(r, 10));
    });
    // The three states use the plain window glyph in grey, green and pressed green.
    draw("main_paly1.png", 20, 20, [](QPainter& p, const QRectF& r) { windowGlyph(p, r, kGrey, false); });
    draw("main_paly2.png", 20, 20, [](QPainter& p, const QRectF& r) { windowGlyph(p, r, kGreen, false); });
    draw("main_paly3.png", 20, 20,
         [](QPainter& p, const QRectF& r) { windowGlyph(p, r, kGreenPressed, false); });

    // Small close buttons of dialogs.
    for (const auto& close :
         {std::make_pair("widget_clos_1.png", kGrey), std::make_pair("widget_clos_2.png", kGreen)}) {
        // Inset 4 px on a 20 px image, so the cross spans 12 px with a 2 px stroke.
        glyphOnly(close.first, 20, 20, close.second,
                  [](QPainter& p, const QRectF& r, const QColor& c) { cross(p, inset(r, 4), c, 2); });
    }
    const QColor closePlay[3] = {kGrey, kGreen, kGreenPressed};
    for (int i = 0; i < 3; ++i) {
        // Inset 5 px on 22 px gives a 12 px cross; names close_play1.png to close_play3.png.
        glyphOnly(QStringLiteral("close_play%1.png").arg(i + 1), 22, 22, closePlay[i],
                  [](QPainter& p, const QRectF& r, const QColor& c) { cross(p, inset(r, 5), c, 2); });
    }

    // Login window.
    draw("Bg_pc_login.png", 422, 567, [](QPainter& p, const QRectF& r) {
        // Diagonal gradient, then four concentric discs centred at 42% of the height with radii
        // 230, 185, 140 and 95 and alpha 18 to 36; each smaller disc is drawn over the larger
        // ones, so the light builds towards the centre.
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, QColor(0x7c, 0xdd, 0x7a));
        g.setColorAt(1, QColor(0x3f, 0xae, 0x62));
        p.fillRect(r, g);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 4; ++i) {
            p.setBrush(QColor(255, 255, 255, 18 + 6 * i));
            const qreal rad = 230 - 45 * i;
            p.drawEllipse(QPointF(r.width() * 0.5, r.height() * 0.42), rad, rad);
        }
        // 151 + 60 = 211, half of 422, so the 120 px note is centred across the width.
        note(p, QRectF(151, 158, 120, 120), kWhite);
        text(p, QRectF(0, 330, 422, 60), QStringLiteral("tuvo"), 48, kWhite, true);
        text(p, QRectF(0, 392, 422, 30), QStringLiteral("音乐 · 铃声 · 视频"), 18,
             QColor(255, 255, 255, 220));
    });
    const struct
    {
        const char* names[3];
        QColor colours[3];
        bool wechat;
    } socials[] = {{{"Btn_pc_Weixin.png", "Btn_pc_Weixin2.png", "Btn_pc_Weixin3.png"},
                    {QColor(0x3e, 0xc1, 0x4b), QColor(0x5a, 0xd4, 0x66), QColor(0x2f, 0xa0, 0x3b)},
                    true},
                   {{"Btn_pc_weibo.png", "Btn_pc_weibo2.png", "Btn_pc_weibo3.png"},
                    {QColor(0xe8, 0x5a, 0x3c), QColor(0xf3, 0x78, 0x5c), QColor(0xc4, 0x45, 0x2b)},
                    false}};
    for (const auto& social : socials) {
        for (int i = 0; i < 3; ++i) {
            const bool wechat = social.wechat;
            const QColor colour = social.colours[i];
            // wechat and colour are copied into the lambda; each social entry gives three buttons
            // in the order plain, hover and pressed.
            draw(social.names[i], 48, 48, [wechat, colour](QPainter& p, const QRectF& r) {
                p.setPen(Qt::NoPen);
                p.setBrush(colour);
                p.drawEllipse(inset(r, 1));
                p.setBrush(kWhite);
                if (wechat) {
                    // two speech bubbles
                    p.drawEllipse(QRectF(10, 13, 19, 15));
                    // Two overlapping white ellipses with two small dots in the button colour on
                    // the first one.
                    p.drawEllipse(QRectF(20, 20, 18, 14));
                    p.setBrush(colour);
                    p.drawEllipse(QRectF(15, 18, 3, 3));
                    p.drawEllipse(QRectF(21, 18, 3, 3));
                } else {
                    // an open eye: the round shape with a pupil
                    p.drawEllipse(QRectF(10, 16, 26, 18));
                    p.setBrush(colour);
                    p.drawEllipse(QRectF(18, 20, 10, 10));
                    p.setPen(roundPen(kWhite, 2));
                    p.setBrush(Qt::NoBrush);
                    // A quarter arc from 0° to 90° above and to the right of the shape.
                    p.drawArc(QRectF(28, 8, 12, 12), 0, 90 * 16);
                }
            });
        }
    }

    // Message box and its pages.
    card("msgBox_bk.png", 360, 280, true);
    card("bellSave.png", 420, 320, true);
    card("alert_background.png", 500, 480, true);
    // The ok pills are light grey with a border that darkens with the state; the cancel pills are
    // green with no border.
    pill("msg_ok1.png", 140, 32, kWhite, QColor(0xcc, 0xcc, 0xcc));
    pill("msg_ok2.png", 140, 32, QColor(0xf4, 0xf4, 0xf4), QColor(0xbb, 0xbb, 0xbb));
    pill("msg_ok3.png", 140, 32, QColor(0xe2, 0xe2, 0xe2), QColor(0xaa, 0xaa, 0xaa));
    pill("msg_cancle1.png", 140, 32, kGreen, QColor(Qt::transparent));
    pill("msg_cancle2.png", 140, 32, kGreenHover, QColor(Qt::transparent));
    pill("msg_cancle3.png", 140, 32, kGreenPressed, QColor(Qt::transparent));
    draw("globPic.png", 16, 16, [](QPainter& p, const QRectF& r) {
        coin(p, r, QColor(0xf7, 0xc2, 0x3c), QColor(0xd9, 0x9a, 0x12), kWhite);
    });
    draw("finished.png", 20, 20, [](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(inset(r, 1));
        // White tick in a 9 by 7 area inside the 18 px green disc.
        check(p, QRectF(5.5, 6.5, 9, 7), kWhite, 2);
    });
    draw("bellUseInfo.png", 395, 290, [](QPainter& p, const QRectF& r) {
        p.setPen(QPen(QColor(0xe4, 0xe4, 0xe4), 1));
        p.setBrush(QColor(0xf7, 0xf9, 0xf7));
        p.drawRoundedRect(inset(r, 0.5), 6, 6);
        // a phone with a ringing bell
        const QRectF phone(28, 40, 110, 210);
        p.setPen(QPen(QColor(0x99, 0x99, 0x99), 3));
        p.setBrush(kWhite);
        p.drawRoundedRect(phone, 16, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe9, 0xf8, 0xe9));
        p.drawRect(QRectF(38, 68, 90, 150));
        bell(p, QRectF(58, 110, 50, 50), kGreen);
        p.setBrush(QColor(0x99, 0x99, 0x99));
        p.drawEllipse(QRectF(76, 226, 14, 14));
        const QString steps[3] = {QStringLiteral("用数据线把手机连到电脑"),
                                  QStringLiteral("在铃声管理中同步铃声"),
                                  QStringLiteral("手机设置 → 声音 → 铃声")};
        for (int i = 0; i < 3; ++i) {
            // Steps sit 62 px apart, at y 62, 124 and 186, each with a numbered green disc and a
            // left-aligned line of text.
            const qreal y = 62 + i * 62;
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen);
            p.drawEllipse(QRectF(160, y, 26, 26));
            text(p, QRectF(160, y, 26, 26), QString::number(i + 1), 15, kWhite, true);
            text(p, QRectF(196, y - 2, 195, 30), steps[i], 14, kDarkGrey, false,
                 Qt::AlignLeft | Qt::AlignVCenter);
        }
    });

    // Toast picture: "added to the play list".
    draw("prompt.png", 177, 40, [](QPainter& p, const QRectF& r) {
        // A dark translucent box with a light grey 1 px border.
        const QRectF box = inset(r, 0.5);
        p.setPen(QPen(QColor(0xae, 0xae, 0xae), 1));
        p.setBrush(QColor(51, 51, 51, 215));
        p.drawRoundedRect(box, 8, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QRectF(14, 11, 18, 18));
        // The 9 px plus is centred on the disc: 18.5 + 4.5 = 23 and 15.5 + 4.5 = 20, the disc's
        // centre.
        plus(p, QRectF(18.5, 15.5, 9, 9), kWhite, 2);
        text(p, QRectF(38, 0, 132, 40), QStringLiteral("已添加到播放列表"), 14, kWhite);
    });

    // Pop-ups: search, user menu, play list.
    popupPanel("SearchBack.png", 236, 480, 40, true);
    // pointerX is a pixel position across the image: 40 puts the pointer near the left of the
    // search panel, 200 near the right of the user menu, and the play-list panel has its pointer
    // at the bottom, at 340.
    popupPanel("user_bk.png", 230, 147, 200, true);
    popupPanel("ms_ls_bk.png", 380, 450, 340, false);
    // A white rectangle with a 2 px transparent margin.
    draw("list_bk2.png", 380, 382, [](QPainter& p, const QRectF& r) { p.fillRect(inset(r, 2), kWhite); });
    // glyphOnly centres a 16 px square in the 16 by 24 image, so the crown sits in the middle
    // vertically.
    glyphOnly("huiyuan1.png", 16, 24, QColor(0xf0, 0xb4, 0x2c), crown);
    glyphOnly("huiyuan2.png", 16, 24, QColor(0xf7, 0xc8, 0x50), crown);
    draw("my_gold1.png", 25, 26, [](QPainter& p, const QRectF& r) {
        // The coin is inset 1.5 px, then its rim another 6% inside that.
        coin(p, inset(r, 1.5), QColor(0xf7, 0xc2, 0x3c), QColor(0xd9, 0x9a, 0x12), kWhite);
    });
    draw("my_gold2.png", 25, 26, [](QPainter& p, const QRectF& r) {
        coin(p, inset(r, 1.5), QColor(0xfa, 0xd2, 0x62), QColor(0xe6, 0xaa, 0x22), kWhite);
    });
    glyphOnly("user1.png", 25, 26, kGrey, person, 0.08);
    glyphOnly("user2.png", 25, 26, kGreen, person, 0.08);
    pill("exit_bk.png", 105, 29, QColor(0xf2, 0xf2, 0xf2), QColor(0xdd, 0xdd, 0xdd));
    // The power glyph fills the largest square of the 18 by 19 image.
    glyphOnly("exit.png", 18, 19, kDarkGrey, power);
    const struct
    {
        const char* normal;
        const char* active;
        Glyph glyph;
        const char* words;
    } tabs[] = {{"cur_pl_ls1.png", "cur_pl_ls2.png", note, "播放列表"},
                {"lk_pl_ls1.png", "lk_pl_ls2.png",
                 [](QPainter& p, const QRectF& r, const QColor& c) { heart(p, r, c, false); }, "我喜欢的"},
                {"ofl_ls1.png", "ofl_ls2.png", downArrow, "我的离线"}};
    for (const auto& tab : tabs) {
        for (const bool active : {false, true}) {
            // glyph and words are copied into the lambda; each tab writes its normal file and its
            // active file.
            const Glyph glyph = tab.glyph;
            const QString words = QString::fromUtf8(tab.words);
            draw(active ? tab.active : tab.normal, 90, 30,
                 [active, glyph, words](QPainter& p, const QRectF& r) {
                     p.setPen(Qt::NoPen);
                     p.setBrush(active ? QColor(0xee, 0xfa, 0xee) : QColor(0xf6, 0xf6, 0xf6));
                     p.drawRect(r);
                     // The active tab gets a pale green fill and a 3 px green bar along its bottom
                     // edge.
                     if (active) {
                         p.setBrush(kGreen);
                         p.drawRect(QRectF(0, r.height() - 3, r.width(), 3));
                     }
                     // The glyph sits in a 13 px square at the left and the text is centred in the
                     // space to its right.
                     glyph(p, QRectF(6, 8, 13, 13), active ? kGreen : kGrey);
                     text(p, QRectF(22, 0, r.width() - 24, r.height() - 2), words, 12,
                          active ? kGreen : kDarkGrey);
                 });
        }
    }
    draw("play_all.png", 95, 26, [](QPainter& p, const QRectF& r) {
        const QRectF box = inset(r, 0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        // White triangle in a 12 px square near the left end of the pill.
        playTriangle(p, QRectF(9, 7, 12, 12), kWhite);
    });
    draw("line3.png", 360, 1, [](QPainter& p, const QRectF& r) { p.fillRect(r, QColor(0xee, 0xee, 0xee)); });
    draw("playing.png", 15, 15, [](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        // Four bars 2.4 px wide, 3.5 px apart, all standing on the bottom edge, with heights as
        // fractions of the image height.
        const qreal heights[4] = {0.5, 0.9, 0.65, 0.8};
        for (int i = 0; i < 4; ++i) {
            const qreal h = r.height() * heights[i];
            p.drawRoundedRect(QRectF(1 + i * 3.5, r.bottom() - h, 2.4, h), 1, 1);
        }
    });

    // Tray menu.
    const std::pair<const char*, Glyph> menu[] = {
        {"imagesMenu/playingMusic.png", note},
        {"imagesMenu/play.png", playTriangle},
        {"imagesMenu/pause.png", pauseBars},
        {"imagesMenu/lastMusic.png",
         [](QPainter& p, const QRectF& r, const QColor& c) { skipGlyph(p, r, c, false); }},
        {"imagesMenu/nextMusic.png",
         [](QPainter& p, const QRectF& r, const QColor& c) { skipGlyph(p, r, c, true); }},
        {"imagesMenu/loopAll.png", loopArrows},
        {"imagesMenu/loopOne.png", loopOne},
        {"imagesMenu/loopRandem.png", shuffle},
        {"imagesMenu/widgetNol.png",
         [](QPainter& p, const QRectF& r, const QColor& c) { windowGlyph(p, r, c, false); }},
        {"imagesMenu/minWidget.png",
         [](QPainter& p, const QRectF& r, const QColor& c) {
             p.setPen(roundPen(c, 1.6));
             p.drawLine(QPointF(r.left() + 2, r.center().y() + 2),
                        QPointF(r.right() - 2, r.center().y() + 2));
         }},
        {"imagesMenu/miniWidget.png",
         [](QPainter& p, const QRectF& r, const QColor& c) { windowGlyph(p, r, c, true); }},
        {"imagesMenu/quit.png", power},
    };
    for (const auto& item : menu) {
        // Every menu glyph is dark grey on a 16 px image with a 6% margin.
        glyphOnly(item.first, 16, 16, kDarkGrey, item.second, 0.06);
    }

    // Update window header.
    draw("update.png", 640, 330, [](QPainter& p, const QRectF& r) {
        // Vertical gradient from kGreen's values to a darker green, a translucent disc of radius
        // 110 around (320, 150), and a white arrow pointing up through it.
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0x6e, 0xd5, 0x6c));
        g.setColorAt(1, QColor(0x3f, 0xae, 0x62));
        p.fillRect(r, g);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 40));
        p.drawEllipse(QPointF(320, 150), 110, 110);
        p.setBrush(kWhite);
        QPainterPath arrow;
        arrow.moveTo(320, 80);
        arrow.lineTo(370, 140);
        arrow.lineTo(340, 140);
        arrow.lineTo(340, 200);
        arrow.lineTo(300, 200);
        arrow.lineTo(300, 140);
        arrow.lineTo(270, 140);
        arrow.closeSubpath();
        p.drawPath(arrow);
        text(p, QRectF(0, 262, 640, 40), QStringLiteral("发现新版本"), 26, kWhite, true);
    });

    // 60 px square, 12 frames of 80 ms each.
    writeLoadingGif("waite.gif", 60, 12);
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication is built, so Qt draws and measures fonts without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The count is checked after the application is built, since QGuiApplication may remove Qt's
    // own options from argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-images <output folder>\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    drawAll();
    // Sorting makes the printed list independent of the drawing order; one relative name per line.
    g_written.sort();
    QTextStream(stdout) << g_written.join(QLatin1Char('\n')) << '\n';
    return 0;
}
