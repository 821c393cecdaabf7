// SPDX-License-Identifier: MIT
#pragma once

#include "panel/ControlPress.h"

#include <QAccessibleWidget>

#include <optional>

namespace PanelLayout {
struct Control;
}

// What a screen reader finds on the panel: every control that sends a command
// is a button with a press action, named by what it does ("Hole 8, up", "Blue
// player button"); a hole says in its name whether it is down, as the lamps
// say whether they are lit, and is checked while down; the press of a held
// button sends its command and then the release, as a click does; the knob's
// two actions turn it left and right. The balls count says its value with its
// label. The panel is read section by section, each a group (the backglass,
// the cabinet front, the rail, the player buttons), row by row, left to right.
// The window is named "Marquelle" and its title is its description.
class PanelAccessible : public QAccessibleWidget
{
public:
    PanelAccessible(QWidget *widget, const PanelLayout::Control &control);

    // Makes the panel's controls of `window` speak through this class and
    // gives them their names; the names that change with the control's state
    // are made each time they are asked for.
    static void attach(QWidget *window);
    // The name of a control of the layout table, without its changing state;
    // empty for a control a screen reader finds no differently than Qt makes it.
    static QString spokenName(const PanelLayout::Control &control);

    static const QString &turnLeftAction();
    static const QString &turnRightAction();

    QString text(QAccessible::Text t) const override;
    QAccessibleInterface *parent() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &action) override;
    QStringList keyBindingsForAction(const QString &action) const override;
    QString localizedActionDescription(const QString &action) const override;

private:
    bool sendsCommand() const;
    // Where an action presses the control; none for an action of Qt's own.
    std::optional<ControlPress::Half> halfOf(const QString &action) const;

    const PanelLayout::Control &m_control;
};
