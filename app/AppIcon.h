// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>

#include <vector>

class QPainterPath;

// The program's icon, the cabinet panel in small: holes, the two roll-over
// lamps and the button rail. One list of shapes gives the scalable SVG and the
// pixel sizes that are installed, and the icon built into the program, so
// they never differ.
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

    // The windows' icon: the one installed in the desktop's icon theme under
    // `themeName`, so that a theme may restyle it; the built-in drawing where
    // no theme has it (a program run from its build folder).
    static QIcon icon(const QString &themeName);
    // The drawing alone, painted at whatever size is asked for: no file is read.
    static QIcon builtIn();
};
