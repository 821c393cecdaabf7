// SPDX-License-Identifier: MIT
#include "panel/PanelControls.h"

#include "core/PanelSession.h"
#include "layout/PanelLayout.h"
#include "panel/OvalButton.h"
#include "panel/PanelLook.h"
#include "panel/PressButton.h"
#include "traffic/TrafficView.h"
#include "widgets/PanelCanvas.h"
#include "widgets/PanelRectangle.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

#include <map>

using namespace PanelLayout;

namespace {

// The table's 0xRRGGBB value is narrowed to QRgb; fromRgb reads only its red, green and blue
// bytes, so the colour is always opaque.
QColor colourOf(long long rgb)
{
    return QColor::fromRgb(QRgb(rgb));
}

} // namespace

void PanelControls::build(QWidget *panel, QAbstractItemModel *trafficModel, const Connect &connect)
{
    // The table gives window coordinates; a control on a rectangle is placed
    // relative to that rectangle.
    struct Carrier {
        QWidget *widget;
        QPoint origin;
    };
    // Only the window is known at first, at origin (0,0); each of the three rectangles joins when
    // it is made, so the table must list a rectangle before the controls on it, or at() throws.
    std::map<Parent, Carrier> carriers{{Parent::Window, {panel, {}}}};
    const std::map<QString, Parent> carrierNames{{QStringLiteral("Rectangle1"), Parent::Rectangle1},
                                                 {QStringLiteral("rectPF"), Parent::rectPF},
                                                 {QStringLiteral("Rectangle2"), Parent::Rectangle2}};
    for (const Control &control : controls()) {
        const Carrier &carrier = carriers.at(control.parent);
        QWidget *widget = create(control, carrier.widget, trafficModel);
        setUp(control, widget);
        // A control at (120,70) on a rectangle placed at (100,50) moves to (20,20) inside that
        // rectangle.
        widget->move(control.geometry.topLeft() - carrier.origin);
        // The rectangle just made becomes the carrier for later controls, with its window position
        // as their origin.
        if (auto it = carrierNames.find(widget->objectName()); it != carrierNames.end())
            carriers[it->second] = {widget, control.geometry.topLeft()};
        // Wiring comes after naming and placing, so the callback finds the widget with its object
        // name, size and look already set.
        connect(control, widget);
    }
}

QWidget *PanelControls::create(const Control &control, QWidget *parent, QAbstractItemModel *trafficModel)
{
    const QString text = QString::fromUtf8(control.text);
    switch (control.kind) {
    case Kind::Rectangle:
        return new PanelRectangle(colourOf(control.fill), colourOf(control.border), control.borderWidth, parent);
    case Kind::Label:
        return new QLabel(text, parent);
    case Kind::Oval:
        return new OvalButton(colourOf(control.fill), colourOf(control.border), control.borderWidth, parent);
    case Kind::BevelButton:
    case Kind::ToggleButton:
    case Kind::PushButton: {
        // Only a control with a press and a release gets a PressButton, whose mouseDown and
        // mouseUp onPress and onRelease connect to; the others report clicks as plain buttons.
        QPushButton *button = control.input == Input::PressRelease ? new PressButton(text, parent)
                                                                   : new QPushButton(text, parent);
        button->setCheckable(control.kind == Kind::ToggleButton);
        // Without this, a button with the focus inside a dialog could become its default button
        // and be pressed by Enter.
        button->setAutoDefault(false);
        return button;
    }
    case Kind::Popup: {
        auto *popup = new QComboBox(parent);
        popup->addItems(popupRows(control));
        popup->setCurrentIndex(control.selectedRow);
        return popup;
    }
    case Kind::ListBox: {
        auto *view = new TrafficView(parent);
        view->setModel(trafficModel);
        return view;
    }
    case Kind::Canvas:
        return new PanelCanvas(parent);
    }
    return nullptr;
}

void PanelControls::setUp(const Control &control, QWidget *widget)
{
    const QString text = QString::fromUtf8(control.text);
    // The object name is the table's name, by which build finds the carriers and placeAnchored
    // finds the controls again.
    widget->setObjectName(QString::fromLatin1(control.name));
    // A label keeps its size: the balls count changes with the messages, and
    // a label that may grow asks its parent to lay out again at every new text.
    if (control.kind == Kind::Label && control.anchor != Anchor::AllSides)
        widget->setFixedSize(control.geometry.size());
    else
        widget->resize(control.geometry.size());
    const QString tooltip = QString::fromUtf8(control.tooltip);
    widget->setToolTip(tooltip);
    const QString accessible = QString::fromUtf8(control.accessibleName);
    // The first non-empty of tooltip, caption and the table's own accessible name: a control
    // without a tooltip captioned "Tilt" is named "Tilt".
    widget->setAccessibleName(!tooltip.isEmpty() ? tooltip : !text.isEmpty() ? text : accessible);
    PanelLook::apply(widget, control);
    if (control.hidden)
        widget->hide();
    if (control.disabled)
        widget->setEnabled(false);
}

void PanelControls::placeAnchored(QWidget *panel)
{
    // The table's places are for a panel kHeight high; controls anchored top-left keep them
    // unchanged.
    const int height = panel->height();
    for (const Control &control : controls()) {
        if (control.anchor == Anchor::TopLeft)
            continue;
        QWidget *widget = panel->findChild<QWidget *>(QString::fromLatin1(control.name));
        const QRect g = control.geometry;
        // The control's distance below its bottom edge in the table: with 20 there, a panel now
        // 700 high moves a control 40 tall to y = 700 - 20 - 40 = 640, or sizes an all-sides
        // control to 680 - y, never below 0.
        const int bottomMargin = kHeight - (g.y() + g.height());
        if (control.anchor == Anchor::AllSides)
            widget->resize(g.width(), std::max(0, height - bottomMargin - g.y()));
        else
            widget->move(g.x(), height - bottomMargin - g.height());
    }
}

QColor PanelControls::lampColour(PanelState::Lamp state, Lamp lamp)
{
    const bool yellow = lamp == Lamp::Yellow;
    switch (state) {
    case PanelState::Lamp::Lit:
        // These lit fills are the colours PanelAccessible compares a lamp's fill with to say
        // "lit"; any other fill is read as dark, so both must stay alike.
        return yellow ? QColor(0xFF, 0xE4, 0x00) : QColor(0xFF, 0x00, 0x00);
    case PanelState::Lamp::Dark:
        return yellow ? QColor(0x80, 0x80, 0x00) : QColor(0x80, 0x00, 0x00);
    case PanelState::Lamp::AsDrawn:
        break;
    }
    // As drawn, the lamp shows the fill its oval has in the layout table.
    return colourOf(PanelLayout::find(yellow ? "ovYellowROlight" : "ovRedROlight")->fill);
}

bool PanelControls::connectInput(const Control &control, QWidget *widget, PanelSession &session, QButtonGroup *holes)
{
    const QString command = QString::fromUtf8(control.command);
    auto *button = qobject_cast<QAbstractButton *>(widget);
    // The session is the context, so each click connection ends when the session is destroyed.
    const auto onClick = [button, &session](const std::function<void()> &clicked) {
        QObject::connect(button, &QAbstractButton::clicked, &session, clicked);
    };
    switch (control.input) {
    case Input::PressRelease:
    case Input::PressClaimed:
    case Input::PressUnclaimed:
        // The command goes at the mouse going down; a press-release control also sends "^" when
        // the press it claimed is let go.
        onPress(widget, &session, [&session, command] { session.controlPressed(command); });
        if (control.input == Input::PressRelease)
            onRelease(widget, &session, [&session] { session.controlPressed(QStringLiteral("^")); });
        return true;
    case Input::Knob: {
        auto *knob = qobject_cast<OvalButton *>(widget);
        QObject::connect(knob, &OvalButton::mouseDown, &session,
                         [&session, knob](const QPoint &at) { session.knobPressed(at.x(), knob->width()); });
        return true;
    }
    case Input::Hole:
        // A hole's id in the group is its hole number; its clicks reach the session through the
        // group, not through a connection here.
        holes->addButton(button, control.hole);
        return true;
    case Input::Activation:
        onClick([&session, command] { session.controlPressed(command); });
        return true;
    case Input::Test:
        onClick([&session, command] { session.testButtonPressed(command); });
        return true;
    case Input::PartialOpening:
        onClick([&session, command] { session.partialOpeningPressed(command); });
        return true;
    case Input::Bump:
        onClick([&session] { session.bumpPressed(); });
        return true;
    case Input::None:
    case Input::Clear:
    case Input::AsciiHex:
        // These inputs give no commands of their own here: false leaves them to the caller.
        break;
    }
    return false;
}

void PanelControls::onPress(QWidget *control, QObject *context, const std::function<void()> &pressed)
{
    // Only ovals and press buttons report the mouse going down; a widget of any other type gets no
    // connection.
    if (auto *oval = qobject_cast<OvalButton *>(control))
        QObject::connect(oval, &OvalButton::mouseDown, context, pressed);
    else if (auto *held = qobject_cast<PressButton *>(control))
        QObject::connect(held, &PressButton::mouseDown, context, pressed);
}

void PanelControls::onRelease(QWidget *control, QObject *context, const std::function<void()> &released)
{
    if (auto *oval = qobject_cast<OvalButton *>(control))
        QObject::connect(oval, &OvalButton::mouseUp, context, released);
    else if (auto *held = qobject_cast<PressButton *>(control))
        QObject::connect(held, &PressButton::mouseUp, context, released);
}
