// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QProxyStyle>

class QFocusFrame;

// Fusion, the same on every desktop, with three changes of our own:
// - the menu bar's overflow arrow is drawn instead of read from Qt's image
//   files: reading Qt's first image file loads every image-format plugin, which
//   cost the start-up a few milliseconds for an arrow that only shows when the
//   menus do not fit the bar;
// - a hole that is down shows a dark face, told apart from an up hole at a glance;
// - the popups and the lists show a ring around them while they hold the focus
//   they got from the keyboard.
class PanelStyle : public QProxyStyle
{
    Q_OBJECT
public:
    PanelStyle();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Rings `widget`, or nothing.
    void markFocus(QWidget *widget);

    QPointer<QFocusFrame> m_focusMark;
};
