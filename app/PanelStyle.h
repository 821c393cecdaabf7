// SPDX-License-Identifier: MIT
#pragma once

#include <QProxyStyle>

// Fusion, the same on every desktop, with the menu bar's overflow arrow drawn
// instead of read from Qt's image files. Reading Qt's first image file loads
// every image-format plugin, which cost the start-up a few milliseconds for an
// arrow that only shows when the menus do not fit the bar.
class PanelStyle : public QProxyStyle
{
    Q_OBJECT
public:
    PanelStyle();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
