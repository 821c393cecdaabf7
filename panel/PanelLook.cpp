// SPDX-License-Identifier: MIT
#include "panel/PanelLook.h"

#include "layout/PanelLayout.h"

#include <QWidget>

namespace PanelLook {

namespace {

// The backglass ends here; below lie the serial settings and the traffic list.
constexpr int kDeskTop = 484;

QColor colourOf(long long rgb)
{
    return QColor::fromRgb(QRgb(rgb));
}

} // namespace

QPalette machinePalette()
{
    QPalette p;
    const QColor window(0xEF, 0xEF, 0xEF);
    const QColor disabledText(0xBE, 0xBE, 0xBE);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7));
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xCA, 0xCA, 0xCA));
    p.setColor(QPalette::Mid, QColor(0xB8, 0xB8, 0xB8));
    p.setColor(QPalette::Dark, QColor(0x9F, 0x9F, 0x9F));
    p.setColor(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
    p.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x00, 0x00, 0xFF));
    p.setColor(QPalette::LinkVisited, QColor(0xFF, 0x00, 0xFF));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x91, 0x91, 0x91));
    return p;
}

bool onDesk(const PanelLayout::Control &control)
{
    return control.parent == PanelLayout::Parent::Window && control.geometry.top() >= kDeskTop;
}

QFont font(const PanelLayout::Control &control)
{
    // The generic family rather than the desktop's chosen font: the captions
    // were fitted to their buttons in it, and a desktop's bigger font size
    // would not fit the machine.
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(control.fontPixels > 0 ? control.fontPixels : kStandardPixels);
    font.setBold(control.bold);
    return font;
}

void apply(QWidget *widget, const PanelLayout::Control &control)
{
    const bool desk = onDesk(control);
    // Children of a rectangle take its palette with them.
    if (!desk && (control.kind == PanelLayout::Kind::Rectangle || control.parent == PanelLayout::Parent::Window))
        widget->setPalette(machinePalette());

    // On the desk, black text is the light desktop's own text colour: the
    // desktop's text colour is kept instead, so that a dark theme stays readable.
    const bool ownColour = control.colour != PanelLayout::kNoColour && !(desk && control.colour == 0x000000);
    if (ownColour) {
        // The Disabled group keeps the palette's own colour, so that a label on
        // the disabled cabinet front looks disabled, as its buttons do.
        const QPalette::ColorRole role =
            control.kind == PanelLayout::Kind::Label ? QPalette::WindowText : QPalette::ButtonText;
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Active, role, colourOf(control.colour));
        palette.setColor(QPalette::Inactive, role, colourOf(control.colour));
        widget->setPalette(palette);
    }

    // A control whose font is the one it inherits is left alone: setting a
    // font costs a round of change events (and a popup's list) at start-up.
    if (const QFont own = font(control); own != widget->font())
        widget->setFont(own);
}

} // namespace PanelLook
