// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>

#include <vector>

class QPainterPath;

// The program's icon, the cabinet panel in small: holes, the two roll-over
// lamps and the button rail. One list of shapes gives both the scalable SVG
// and the pixel sizes, so the two never differ.
class AppIcon
{
public:
    // The shapes are laid out on a square of this many units.
    static constexpr int kUnits = 64;

    struct Shape {
        enum class Kind { RoundedRect, Circle, RailPath };
        Kind kind;
        QRectF box;     // RoundedRect and RailPath: the outline's box; Circle: the circle's box
        qreal radius;   // the corners' radius (RailPath: the lower corners only)
        QColor fill;
        qreal lineWidth; // 0: no outline
    };

    static const std::vector<Shape> &shapes();

    static QByteArray svg();
    // The icon drawn on a transparent square of size × size pixels.
    static QImage image(int size);

    static QPainterPath path(const Shape &shape);
};
