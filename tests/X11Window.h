// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

// What the X server and the window manager know of a window, read with xprop
// as any other X client would read it.
namespace X11Window {

inline QString xprop(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xprop"), arguments);
    if (!process.waitForFinished(10000))
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

inline QString property(const QWidget *window, const char *name)
{
    return xprop({QStringLiteral("-id"), QString::number(window->winId()), QString::fromLatin1(name)});
}

// A size from WM_NORMAL_HINTS ("minimum" or "maximum"); invalid when not given.
inline QSize normalHintsSize(const QWidget *window, const char *which)
{
    const QRegularExpression size(QStringLiteral("program specified %1 size: (\\d+) by (\\d+)").arg(QLatin1String(which)));
    const QRegularExpressionMatch match = size.match(property(window, "WM_NORMAL_HINTS"));
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

// The windows the window manager manages, from the bottom of the stack to the top.
inline QList<WId> stackingOrder()
{
    QList<WId> windows;
    const QString line = xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = id.globalMatch(line); it.hasNext();)
        windows << WId(it.next().captured().toULongLong(nullptr, 16));
    return windows;
}

// Above in the window manager's stack (both must be managed windows).
inline bool isAbove(const QWidget *upper, const QWidget *lower)
{
    const QList<WId> order = stackingOrder();
    const qsizetype up = order.indexOf(upper->winId());
    const qsizetype down = order.indexOf(lower->winId());
    return up >= 0 && down >= 0 && up > down;
}

// Shown on the screen: mapped and neither minimised nor hidden by the window manager.
inline bool isShownByWindowManager(const QWidget *window)
{
    return property(window, "WM_STATE").contains(QLatin1String("window state: Normal")) &&
           !property(window, "_NET_WM_STATE").contains(QLatin1String("_NET_WM_STATE_HIDDEN"));
}

// A click with the real mouse, through the X server, at a point of the window.
inline bool click(const QWidget *window, const QPoint &at)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window->winId()),
                              QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                              QStringLiteral("1")}) == 0;
}

} // namespace X11Window
