/*
 * Builds pictures for question tests in memory. viewport and photo paint into a QImage with
 * QPainter and return it, while drawing returns a fixed SVG document as bytes. The photo's grain
 * comes from a fixed seed, so two calls with the same size give the same pixels. Each function
 * stands alone and keeps no shared state.
 */
#pragma once

// Pictures of a 3D modelling course's questions, drawn here as a teacher's
// screenshots and exports would be: a viewport as PNG, a photo of a model
// as JPEG and a drawing as SVG.
#include <QByteArray>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QString>

namespace questionpictures {

// A perspective viewport: a grey gradient, a floor grid, a shaded cube and
// the axes, the size of a screenshot.
inline QImage viewport(const QSize& size = {1280, 960}) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(92, 96, 104));
    sky.setColorAt(1, QColor(40, 42, 46));
    p.fillRect(image.rect(), sky);
    const double w = size.width();
    const double h = size.height();
    p.setPen(QPen(QColor(120, 124, 130), 1));
    // Twenty-one vertical lines fan out from a horizon at 55% of the height. They start w/40 apart
    // there and end w/8 apart at the bottom, which gives the perspective convergence.
    for (int i = -10; i <= 10; ++i) {
        p.drawLine(QPointF(w / 2 + i * w / 40, h * 0.55), QPointF(w / 2 + i * w / 8, h));
        // Horizontal lines are spaced quadratically and crowd near the horizon: i = −10 gives
        // 0.55h and i = 10 gives h. At the default 960 pixels, i = 0 gives 528 + 432·100/400 =
        // 636.
        const double y = h * 0.55 + (h * 0.45) * (i + 10) * (i + 10) / 400.0;
        p.drawLine(QPointF(0, y), QPointF(w, y));
    }
    const QPointF c(w / 2, h / 2);
    // The cube scales with the image height. At 960 pixels s = 192, the top face is 2.4s = 460.8
    // wide and the side faces hang 1.3s below it.
    const double s = h / 5;
    const QPointF top[] = {c + QPointF(0, -s), c + QPointF(s * 1.2, -s * 0.4),
                           c + QPointF(0, s * 0.2), c + QPointF(-s * 1.2, -s * 0.4)};
    // Every face gets its own fill but the same orange two-pixel outline, so the edges stay
    // visible against the grey background.
    const auto face = [&](QPolygonF poly, QColor colour) {
        p.setBrush(colour);
        p.setPen(QPen(QColor(255, 160, 40), 2));
        p.drawPolygon(poly);
    };
    // The top face is the lightest, the left side is darker and the right side is the darkest,
    // which shades the cube as if lit from the upper left.
    face(QPolygonF({top[0], top[1], top[2], top[3]}), QColor(200, 200, 205));
    face(QPolygonF({top[3], top[2], top[2] + QPointF(0, s * 1.3), top[3] + QPointF(0, s * 1.3)}),
         QColor(150, 150, 158));
    face(QPolygonF({top[2], top[1], top[1] + QPointF(0, s * 1.3), top[2] + QPointF(0, s * 1.3)}),
         QColor(110, 110, 118));
    // The axis marker sits near the lower-left corner. Its strokes are 0.06w long, and 0.03w along
    // each direction for the diagonal one, so they scale with the width.
    const QPointF origin(w * 0.06, h * 0.92);
    p.setPen(QPen(Qt::red, 3));
    p.drawLine(origin, origin + QPointF(w * 0.06, 0));
    p.setPen(QPen(Qt::green, 3));
    p.drawLine(origin, origin + QPointF(0, -w * 0.06));
    p.setPen(QPen(QColor(70, 120, 255), 3));
    p.drawLine(origin, origin + QPointF(-w * 0.03, w * 0.03));
    p.setPen(Qt::white);
    p.drawText(QPointF(w * 0.02, h * 0.05), QStringLiteral("Перспектива / Perspective"));
    return image;
}

// A photo of a rendered sphere: a radial gradient with some grain.
inline QImage photo(const QSize& size = {320, 240}) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), QColor(30, 34, 40));
    // The gradient's centre sits above and to the left of the disc's centre. Its radius, 0.45h,
    // exceeds the disc's 0.38h, which puts the highlight at the upper left and darkens the rim.
    QRadialGradient ball(size.width() * 0.42, size.height() * 0.4, size.height() * 0.45);
    ball.setColorAt(0, QColor(255, 240, 220));
    ball.setColorAt(0.4, QColor(200, 90, 50));
    ball.setColorAt(1, QColor(40, 12, 8));
    p.setBrush(ball);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), size.height() * 0.38,
                  size.height() * 0.38);
    // Painting ends here, before the loop below reads and writes pixels directly, so those reads
    // and writes are not made while the painter still holds the image.
    p.end();
    // A fixed seed makes the grain repeatable across calls and runs.
    QRandomGenerator grain(7);
    for (int y = 0; y < size.height(); ++y) {
        // Only every third column is perturbed, which is enough to break up the smooth gradient.
        for (int x = 0; x < size.width(); x += 3) {
            const QColor c = image.pixelColor(x, y);
            // bounded(13) yields 0..12, so each channel shifts by −6..+6, and qBound clamps each
            // sum to 0..255.
            const int d = static_cast<int>(grain.bounded(13)) - 6;
            image.setPixelColor(x, y,
                                QColor(qBound(0, c.red() + d, 255), qBound(0, c.green() + d, 255),
                                       qBound(0, c.blue() + d, 255)));
        }
    }
    return image;
}

// A modifier's effect as a drawing: a cube before and after a bevel, with
// gradients and text, 400 by 300 by its own word.
inline QByteArray drawing() {
    // The width and height match the viewBox, so the drawing renders at 400 by 300 units. The
    // three polygons on the left form a plain cube, the eight-point top and its two sides on the
    // right form a bevelled one, and a short red stroke stands between them.
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\" "
        "viewBox=\"0 0 400 300\">\n"
        "  <defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
        "<stop offset=\"0\" stop-color=\"#e8eef7\"/><stop offset=\"1\" stop-color=\"#9fb3cf\"/>"
        "</linearGradient></defs>\n"
        "  <rect width=\"400\" height=\"300\" fill=\"#fdfdfd\"/>\n"
        "  <g stroke=\"#1f3b63\" stroke-width=\"2\" fill=\"url(#g)\">\n"
        "    <polygon points=\"60,110 130,80 200,110 130,140\"/>\n"
        "    <polygon points=\"60,110 130,140 130,220 60,190\"/>\n"
        "    <polygon points=\"130,140 200,110 200,190 130,220\" fill=\"#7f96b8\"/>\n"
        "    <polygon points=\"230,112 244,100 316,76 330,84 386,108 372,120 300,146 286,138\"/>\n"
        "    <polygon points=\"230,112 286,138 286,216 230,190\"/>\n"
        "    <polygon points=\"300,146 372,120 372,196 300,222\" fill=\"#7f96b8\"/>\n"
        "  </g>\n"
        "  <path d=\"M205 150 L225 150\" stroke=\"#c0392b\" stroke-width=\"4\"/>\n"
        "  <text x=\"130\" y=\"260\" font-size=\"18\" text-anchor=\"middle\">Cube</text>\n"
        "  <text x=\"300\" y=\"260\" font-size=\"18\" text-anchor=\"middle\">Bevel</text>\n"
        "</svg>\n");
}

} // namespace questionpictures
