// SPDX-License-Identifier: MIT
#include "app/AppIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace {

// Draws the program's icon from one list of shapes, built once on first use. shapes() holds the
// list, path() turns one shape into a painter path, svg() writes the same shapes as SVG text, and
// paintShapes() scales the 64-unit layout into any square for image() and for the built-in icon
// engine. icon() asks the icon theme first and falls back to builtIn(). The outline colour here
// strokes every shape whose line width is above zero, in the SVG and in painting alike.
const QColor kOutline(0x1E, 0x1E, 0x1E);
const QColor kHoleUp(0xF1, 0xF1, 0xF1);
const QColor kHoleDown(0x9A, 0x9A, 0x9A);

using Kind = AppIcon::Shape::Kind;

// The box is the circle's bounding square, and the line width of 1 gives each circle an outline;
// for x 40, y 27 and r 5 the box is (35, 22, 10, 10).
AppIcon::Shape circle(qreal x, qreal y, qreal r, QColor fill)
{
    return {Kind::Circle, QRectF(x - r, y - r, 2 * r, 2 * r), r, fill, 1};
}

// Order matters: later shapes paint over earlier ones, so the cabinet square comes first and the
// button last, on top of the rail.
std::vector<AppIcon::Shape> makeShapes()
{
    std::vector<AppIcon::Shape> shapes;
    shapes.push_back({Kind::RoundedRect, QRectF(2, 2, 60, 60), 8, QColor(0x42, 0x42, 0x42), 2});
    // Three rows of holes, a few of them down.
    const bool down[3][3] = {{false, true, false}, {false, false, true}, {true, false, false}};
    // Holes sit 13 units apart, starting at 14: row 1, column 2 is centred at (40, 27), and
    // down[row][column] picks the down colour for it.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            shapes.push_back(circle(14 + 13 * column, 14 + 13 * row, 5, down[row][column] ? kHoleDown : kHoleUp));
    }
    shapes.push_back(circle(53, 18, 5, QColor(0xFF, 0xE4, 0x00))); // yellow roll-over lamp
    shapes.push_back(circle(53, 34, 5, QColor(0xFF, 0x00, 0x00))); // red roll-over lamp
    shapes.push_back({Kind::RailPath, QRectF(3, 49, 58, 12), 7, QColor(0x94, 0x52, 0x00), 0});
    shapes.push_back(circle(47, 55, 3.5, QColor(0xF3, 0xBC, 0x00))); // the golden button
    return shapes;
}

// Six significant digits with 'g' keep whole numbers bare in the SVG: 60 gives "60" and 3.5 gives
// "3.5".
QString number(qreal value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

// Built on the first call and kept for the life of the process, so the SVG, the images and the
// built-in icon all read the same list.
const std::vector<AppIcon::Shape> &AppIcon::shapes()
{
    static const std::vector<Shape> list = makeShapes();
    return list;
}

QPainterPath AppIcon::path(const Shape &shape)
{
    QPainterPath path;
    const QRectF &b = shape.box;
    switch (shape.kind) {
    case Kind::RoundedRect:
        path.addRoundedRect(b, shape.radius, shape.radius);
        break;
    case Kind::Circle:
        path.addEllipse(b);
        break;
    case Kind::RailPath:
        // Square top, lower corners rounded like the cabinet's.
        path.moveTo(b.topLeft());
        path.lineTo(b.topRight());
        // Each quadTo turns a corner with the box's corner as its control point; radius 7 on the
        // box (3, 49, 58, 12) runs down to y 54, curves to (54, 61), goes across to x 10 and
        // curves up to (3, 54).
        path.lineTo(b.right(), b.bottom() - shape.radius);
        path.quadTo(b.bottomRight(), QPointF(b.right() - shape.radius, b.bottom()));
        path.lineTo(b.left() + shape.radius, b.bottom());
        path.quadTo(b.bottomLeft(), QPointF(b.left(), b.bottom() - shape.radius));
        path.closeSubpath();
        break;
    }
    return path;
}

QByteArray AppIcon::svg()
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                                  "viewBox=\"0 0 %1 %1\">\n")
                       .arg(kUnits);
    for (const Shape &shape : shapes()) {
        const QRectF &b = shape.box;
        // Colour names are written upper-case, as #RRGGBB.
        QString paint = QStringLiteral(" fill=\"%1\"").arg(shape.fill.name().toUpper());
        if (shape.lineWidth > 0)
            paint += QStringLiteral(" stroke=\"%1\" stroke-width=\"%2\"")
                         .arg(kOutline.name().toUpper(), number(shape.lineWidth));
        switch (shape.kind) {
        case Kind::RoundedRect:
            text += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\"%6/>\n")
                        .arg(number(b.x()), number(b.y()), number(b.width()), number(b.height()),
                             number(shape.radius), paint);
            break;
        case Kind::Circle:
            text += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\"%4/>\n")
                        .arg(number(b.center().x()), number(b.center().y()), number(shape.radius), paint);
            break;
        case Kind::RailPath: {
            const qreal r = shape.radius;
            // The same outline as path() in SVG's short commands, with %3 and %1 reused for the
            // right and left edges; the rail's box gives M3 49 H61 V54 Q61 61 54 61 H10 Q3 61 3 54
            // Z.
            text += QStringLiteral("  <path d=\"M%1 %2 H%3 V%4 Q%3 %5 %6 %5 H%7 Q%1 %5 %1 %4 Z\"%8/>\n")
                        .arg(number(b.left()), number(b.top()), number(b.right()), number(b.bottom() - r),
                             number(b.bottom()), number(b.right() - r), number(b.left() + r), paint);
            break;
        }
        }
    }
    text += QStringLiteral("</svg>\n");
    return text.toUtf8();
}

namespace {

void paintShapes(QPainter &painter, const QRectF &square)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    // Maps the 64-unit layout onto the square: a 32-pixel square scales by 0.5.
    painter.scale(square.width() / AppIcon::kUnits, square.height() / AppIcon::kUnits);
    for (const AppIcon::Shape &shape : AppIcon::shapes()) {
        const QPainterPath outline = AppIcon::path(shape);
        painter.fillPath(outline, shape.fill);
        if (shape.lineWidth > 0)
            painter.strokePath(outline, QPen(kOutline, shape.lineWidth));
    }
    painter.restore();
}

class BuiltInIconEngine : public QIconEngine
{
public:
    // Draws in the largest square centred in rect, so a wide rect leaves margins at the sides: 64
    // × 32 gives the square (16, 0, 32, 32).
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        const qreal side = qMin(rect.width(), rect.height());
        QRectF square(0, 0, side, side);
        square.moveCenter(QRectF(rect).center());
        paintShapes(*painter, square);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Starts transparent so the corners outside the rounded square stay see-through.
        QPixmap result(size);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        paint(&painter, result.rect(), mode, state);
        return result;
    }

    // The sizes a window manager is handed for a window's icon.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {{16, 16}, {32, 32}, {64, 64}, {128, 128}}; }

    QIconEngine *clone() const override { return new BuiltInIconEngine; }
    QString key() const override { return QStringLiteral("MarquelleBuiltIn"); }
};

} // namespace

QImage AppIcon::image(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintShapes(painter, QRectF(0, 0, size, size));
    return image;
}

QIcon AppIcon::builtIn()
{
    return QIcon(new BuiltInIconEngine);
}

QIcon AppIcon::icon(const QString &themeName)
{
    return QIcon::fromTheme(themeName, builtIn());
}
