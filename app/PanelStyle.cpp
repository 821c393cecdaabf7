// SPDX-License-Identifier: MIT
#include "app/PanelStyle.h"

#include "panel/OvalButton.h"
#include "layout/PanelLayout.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// Fusion darkens a down button's colour a little; from this colour its face
// comes out near #7E7E7E, over 3:1 against an up hole's face, and the black
// caption stays over 5:1 against it.
const QColor kDownHoleButton(0x80, 0x80, 0x80);
constexpr int kFocusMarkWidth = 2;

bool isHole(const QWidget *widget)
{
    if (!qobject_cast<const QAbstractButton *>(widget))
        return false;
    const PanelLayout::Control *control = PanelLayout::find(widget->objectName().toLatin1().constData());
    return control && control->input == PanelLayout::Input::Hole;
}

// Widgets that keep keys of their own while they have the focus, and the
// round controls, which draw no focus of their own.
bool takesFocusMark(const QWidget *widget)
{
    return qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractItemView *>(widget) ||
           qobject_cast<const OvalButton *>(widget);
}

// A double chevron pointing right, painted at whatever size is asked for.
class OverflowArrowEngine : public QIconEngine
{
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // The menu bar's own text colour, light on a dark desktop.
        const QColor colour = QGuiApplication::palette().color(
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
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

void PanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    if (element == PE_PanelButtonCommand && (option->state & State_On) && isHole(widget)) {
        QStyleOption down(*option);
        down.palette.setColor(QPalette::Button, kDownHoleButton);
        QProxyStyle::drawPrimitive(element, &down, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void PanelStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (element == CE_FocusFrame) {
        // The frame is masked to a ring around the widget it follows.
        painter->fillRect(option->rect, option->palette.color(QPalette::Active, QPalette::Highlight).darker(130));
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

int PanelStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin)
        return kFocusMarkWidth;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void PanelStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (takesFocusMark(widget))
        widget->installEventFilter(this);
}

void PanelStyle::unpolish(QWidget *widget)
{
    if (takesFocusMark(widget))
        widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool PanelStyle::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
        return QProxyStyle::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    // A popup's own list is inside the popup; and the focus that goes to a
    // popup or to another window comes back where it was, with its ring.
    if (widget->window()->windowType() == Qt::Popup || reason == Qt::PopupFocusReason ||
        reason == Qt::ActiveWindowFocusReason)
        return false;
    const bool fromKeyboard =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    if (event->type() == QEvent::FocusIn)
        markFocus(fromKeyboard ? widget : nullptr);
    else if (m_focusMark && m_focusMark->widget() == widget)
        markFocus(nullptr);
    return false;
}

void PanelStyle::markFocus(QWidget *widget)
{
    if (!widget) {
        if (m_focusMark)
            m_focusMark->setWidget(nullptr);
        return;
    }
    // One ring for the whole program; it moves to whichever widget has the focus.
    if (!m_focusMark)
        m_focusMark = new QFocusFrame(widget);
    m_focusMark->setWidget(widget);
}
