/*
 * Draws each button glyph as vector paths on a 48 by 48 canvas, scaled to the pixmap's size, so
 * one set of coordinates serves every icon size. GlyphIcon renders a glyph at 16, 24, 32, 48 and
 * 64 pixels in three inks: light for Normal, grey for Disabled and orange for Active. Qt can then
 * pick the nearest size and the state's colour. The App glyph sets its own colours and gets one
 * pixmap per size. StepIcon builds its glyph the same way and mirrors it for a backward step.
 */
#include "app/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace framelift {

namespace {

// Shapes are filled with ink and no pen. The outline glyphs switch to a round-capped pen and clear
// the brush.
void drawGlyph(QPainter& p, Glyph glyph, const QColor& ink)
{
    // Drawn on a 48 x 48 canvas.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Spans x0 to x1 and y 12 to 36. With right set it points at x1, otherwise at x0. Rewind's
    // (8,24) and (24,40) give two left-pointing triangles that meet at x 24.
    auto triangle = [&](float x0, float x1, bool right) {
        QPainterPath path;
        if (right) {
            path.moveTo(x0, 12); path.lineTo(x1, 24); path.lineTo(x0, 36);
        } else {
            path.moveTo(x1, 12); path.lineTo(x0, 24); path.lineTo(x1, 36);
        }
        path.closeSubpath();
        p.drawPath(path);
    };
    auto speaker = [&] {
        QPainterPath path;
        path.moveTo(8, 19); path.lineTo(15, 19); path.lineTo(24, 11); path.lineTo(24, 37);
        path.lineTo(15, 29); path.lineTo(8, 29); path.closeSubpath();
        p.drawPath(path);
    };
    // The width is in canvas units and scales with the painter: at 16 pixels it is 3.5 × 16 / 48,
    // about 1.2 pixels.
    QPen line(ink, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (glyph) {
    case Glyph::Rewind: triangle(8, 24, false); triangle(24, 40, false); break;
    case Glyph::FastForward: triangle(8, 24, true); triangle(24, 40, true); break;
    case Glyph::Play: {
        QPainterPath path;
        path.moveTo(15, 10); path.lineTo(37, 24); path.lineTo(15, 38); path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case Glyph::Pause: p.drawRect(QRectF(13, 11, 8, 26)); p.drawRect(QRectF(27, 11, 8, 26)); break;
    case Glyph::Stop: p.drawRect(QRectF(12, 12, 24, 24)); break;
    case Glyph::SoundOn:
        speaker();
        p.setBrush(Qt::NoBrush);
        p.setPen(line);
        // Angles are in sixteenths of a degree. Each arc runs from -60° to +60°, so the two waves
        // open to the right of the speaker.
        p.drawArc(QRectF(22, 16, 12, 16), -60 * 16, 120 * 16);
        p.drawArc(QRectF(22, 10, 20, 28), -60 * 16, 120 * 16);
        break;
    case Glyph::SoundOff:
        speaker();
        // The speaker keeps its filled body; the pen draws only the cross to its right, x 30 to
        // 41.
        p.setPen(line);
        p.drawLine(QPointF(30, 18), QPointF(41, 30));
        p.drawLine(QPointF(41, 18), QPointF(30, 30));
        break;
    case Glyph::Snapshot:
    case Glyph::Continuous: {
        // A camera body with its lens; the continuous one carries a second
        // body behind it.
        if (glyph == Glyph::Continuous) {
            // A darker shade of the same ink, so the back body follows the Normal, Disabled and
            // Active colours.
            p.setBrush(ink.darker(160));
            p.drawRoundedRect(QRectF(12, 8, 32, 22), 4, 4);
            p.setBrush(ink);
        }
        QPainterPath body;
        body.addRoundedRect(QRectF(4, 16, 34, 24), 4, 4);
        body.addRect(QRectF(13, 12, 12, 5));
        QPainterPath lens;
        lens.addEllipse(QPointF(21, 28), 7.5, 7.5);
        // Cutting the radius 7.5 circle out of the body leaves a hole. The radius 4 disc drawn
        // next sits inside it as the lens.
        p.drawPath(body.subtracted(lens));
        p.drawEllipse(QPointF(21, 28), 4, 4);
        break;
    }
    case Glyph::Timed:
        p.setBrush(Qt::NoBrush);
        p.setPen(line);
        // A radius 15 ring with two hands from its centre and a short bar above the ring at y 6.
        p.drawEllipse(QPointF(24, 25), 15, 15);
        p.drawLine(QPointF(24, 25), QPointF(24, 15));
        p.drawLine(QPointF(24, 25), QPointF(31, 29));
        p.drawLine(QPointF(19, 6), QPointF(29, 6));
        break;
    case Glyph::FullScreen:
        p.setBrush(Qt::NoBrush);
        p.setPen(line);
        // Four corner brackets, each 10 units along both edges, between 8 and 40.
        p.drawPolyline(QPolygonF({QPointF(8, 18), QPointF(8, 8), QPointF(18, 8)}));
        p.drawPolyline(QPolygonF({QPointF(30, 8), QPointF(40, 8), QPointF(40, 18)}));
        p.drawPolyline(QPolygonF({QPointF(40, 30), QPointF(40, 40), QPointF(30, 40)}));
        p.drawPolyline(QPolygonF({QPointF(18, 40), QPointF(8, 40), QPointF(8, 30)}));
        break;
    case Glyph::App: {
        // Fixed colours throughout, so the ink passed in plays no part in this glyph.
        p.setBrush(QColor(20, 20, 20));
        p.drawRoundedRect(QRectF(1, 1, 46, 46), 9, 9);
        p.setBrush(QColor(235, 235, 235));
        p.drawEllipse(QPointF(24, 24), 17, 17);
        p.setBrush(QColor(20, 20, 20));
        p.drawEllipse(QPointF(24, 24), 4, 4);
        p.setBrush(QColor(230, 120, 30));
        QPainterPath frame;
        frame.addRoundedRect(QRectF(25, 25, 20, 15), 3, 3);
        p.drawPath(frame);
        p.setBrush(QColor(20, 20, 20));
        p.drawEllipse(QPointF(35, 32.5), 4, 4);
        break;
    }
    }
}

QPixmap render(Glyph glyph, int size, const QColor& ink)
{
    QPixmap pm(size, size);
    // Cleared first, so whatever the glyph does not cover stays transparent. At size 16 the scale
    // is 1/3.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.scale(size / 48.0, size / 48.0);
    drawGlyph(p, glyph, ink);
    return pm;
}

} // namespace

QIcon GlyphIcon(Glyph glyph)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        if (glyph == Glyph::App) {
            // One pixmap per size in the Normal mode only; Qt derives the other modes from it.
            icon.addPixmap(render(glyph, size, Qt::white));
            continue;
        }
        icon.addPixmap(render(glyph, size, QColor(240, 240, 240)), QIcon::Normal);
        icon.addPixmap(render(glyph, size, QColor(105, 105, 105)), QIcon::Disabled);
        icon.addPixmap(render(glyph, size, QColor(255, 190, 90)), QIcon::Active);
    }
    return icon;
}

} // namespace framelift

namespace framelift {

QIcon StepIcon(int direction)
{
    // Any direction that is not negative, 0 included, draws the forward glyph.
    auto draw = [direction](int size, const QColor& ink) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.scale(size / 48.0, size / 48.0);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        if (direction < 0)
            p.translate(48, 0), p.scale(-1, 1); // the same glyph, mirrored
        QPainterPath path;
        path.moveTo(12, 12);
        path.lineTo(30, 24);
        path.lineTo(12, 36);
        path.closeSubpath();
        p.drawPath(path);
        // The bar stands one unit past the triangle's tip at x 30.
        p.drawRect(QRectF(31, 12, 5, 24));
        return pm;
    };
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        icon.addPixmap(draw(size, QColor(240, 240, 240)), QIcon::Normal);
        icon.addPixmap(draw(size, QColor(105, 105, 105)), QIcon::Disabled);
        icon.addPixmap(draw(size, QColor(255, 190, 90)), QIcon::Active);
    }
    return icon;
}

} // namespace framelift
