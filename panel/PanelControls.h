// SPDX-License-Identifier: MIT
#pragma once

#include "core/PanelState.h"

#include <QColor>

#include <functional>

class PanelSession;
class QAbstractItemModel;
class QButtonGroup;
class QObject;
class QWidget;

namespace PanelLayout {
struct Control;
}

// The panel's controls as widgets, made from the layout table: each placed
// relative to the control it lies on, with its caption, tooltip, colours and
// font; and the few facts the window needs to show the core's state on them.
class PanelControls
{
public:
    using Connect = std::function<void(const PanelLayout::Control &, QWidget *)>;
    enum class Lamp { Yellow, Red };

    // Creates every control of the table on the panel; `connect` wires each
    // one as it is made. The traffic list shows `trafficModel`.
    static void build(QWidget *panel, QAbstractItemModel *trafficModel, const Connect &connect);

    // Only the panel's height changes: a control anchored to the bottom keeps
    // its distance from it, growing when anchored on all sides.
    static void placeAnchored(QWidget *panel);
    // A roll-over lamp's fill for the state of its lamp.
    static QColor lampColour(PanelState::Lamp state, Lamp lamp);

    // A control that gives commands hands its presses to the session (the
    // holes through their group); false for a control of another kind.
    static bool connectInput(const PanelLayout::Control &control, QWidget *widget, PanelSession &session,
                             QButtonGroup *holes);

    // The mouse going down on a press button or oval, and coming up after a
    // press it claimed.
    static void onPress(QWidget *control, QObject *context, const std::function<void()> &pressed);
    static void onRelease(QWidget *control, QObject *context, const std::function<void()> &released);

private:
    static QWidget *create(const PanelLayout::Control &control, QWidget *parent, QAbstractItemModel *trafficModel);
    static void setUp(const PanelLayout::Control &control, QWidget *widget);
};
