// SPDX-License-Identifier: MIT
#pragma once

#include "core/PanelState.h"

#include <QColor>

#include <functional>

class QAbstractItemModel;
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

    // A roll-over lamp's fill for the state of its lamp.
    static QColor lampColour(PanelState::Lamp state, Lamp lamp);

    // The mouse going down on a press button or oval, and coming up after a
    // press it claimed.
    static void onPress(QWidget *control, QObject *context, const std::function<void()> &pressed);
    static void onRelease(QWidget *control, QObject *context, const std::function<void()> &released);

private:
    static QWidget *create(const PanelLayout::Control &control, QWidget *parent, QAbstractItemModel *trafficModel);
    static void setUp(const PanelLayout::Control &control, QWidget *widget);
};
