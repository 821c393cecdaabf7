// SPDX-License-Identifier: MIT
#include "app/PanelStyle.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>

namespace {

// A double chevron pointing right, painted at whatever size is asked for.
class OverflowArrowEngine : public QIconEngine
{
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const QColor colour = mode == QIcon::Disabled ? QColor(0xBE, 0xBE, 0xBE) : QColor(0x40, 0x40, 0x40);
        const qreal side = qMin(rect.width(), rect.height());
        const QRectF box(rect.center().x() - side / 2 + 0.5, rect.center().y() - side / 2 + 0.5, side, side);
        QPainterPath path;
        for (const qreal x : {0.25, 0.5}) {
            path.moveTo(box.left() + box.width() * x, box.top() + box.height() * 0.25);
            path.lineTo(box.left() + box.width() * (x + 0.25), box.center().y());
            path.lineTo(box.left() + box.width() * x, box.top() + box.height() * 0.75);
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(colour, qMax(1.0, side / 10)));
        painter->drawPath(path);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap result(size);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        paint(&painter, result.rect(), mode, state);
        return result;
    }

    QIconEngine *clone() const override { return new OverflowArrowEngine; }
};

} // namespace

PanelStyle::PanelStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

QIcon PanelStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const
{
    if (standardIcon == SP_ToolBarHorizontalExtensionButton)
        return QIcon(new OverflowArrowEngine);
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}
