// SPDX-License-Identifier: MIT
#include "panel/PanelAccessible.h"

#include "panel/ControlPress.h"
#include "layout/KeyboardLayout.h"
#include "panel/OvalButton.h"
#include "layout/PanelKeys.h"
#include "layout/PanelLayout.h"
#include "panel/PanelNavigation.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>

#include <cstring>

using PanelLayout::Control;
using PanelLayout::Input;

namespace {

struct Spoken {
    const char *control;
    const char *name;
    // A lamp: the colour it shows while lit (the panel's answer to "7" and "5").
    long long lit = PanelLayout::kNoColour;
};

// Names for what a control does, where its tooltip or caption does not say it
// in words. The holes are "Hole 1" to "Hole 25"; the other buttons keep their
// captions.
const Spoken kSpoken[] = {
    {"ovBtnWhite", "White player button"},
    {"ovBtnBlue", "Blue player button"},
    {"ovBtnGreen", "Green player button"},
    {"ovBtnRed", "Red player button"},
    {"ovBtnYellow", "Yellow player button (extra balls)"},
    {"ovTurningKnop", "Turning knob"},
    {"Oval1", "Lift ball button"},
    {"btnGold", "Golden button"},
    {"btnFeatureA", "Feature button A"},
    {"btnFeatureB", "Feature button B"},
    {"btnFeatureC", "Feature button C"},
    {"btnFeatureD", "Feature button D"},
    {"btnFeatureE", "Feature button E (left)"},
    {"btnFeatureF", "Feature button F (right)"},
    {"btnR", "R button"},
    {"btnCoinIn", "Coin in"},
    {"btnCoinIn10", "Ten credits"},
    {"btnThroughGate", "Launch ball"},
    {"btnBallReturn", "Ball return"},
    {"btnYellowRO", "Yellow roll-over"},
    {"btnRedRO", "Red roll-over"},
    {"PushButton1", "Tilt"},
    {"ovYellowROlight", "Yellow roll-over lamp", 0xFFE400},
    {"ovRedROlight", "Red roll-over lamp", 0xFF0000},
    {"stBalnr", "Balls in Playfield"},
};

const Spoken *spokenOf(const Control &control)
{
    for (const Spoken &s : kSpoken) {
        if (std::strcmp(s.control, control.name) == 0)
            return &s;
    }
    return nullptr;
}

// The lamps and the balls count: their names carry what they show.
bool nameChanges(const Control &control)
{
    const Spoken *spoken = spokenOf(control);
    return spoken && (spoken->lit != PanelLayout::kNoColour || control.kind == PanelLayout::Kind::Label);
}

QAccessibleInterface *panelFactory(const QString &, QObject *object)
{
    if (!object->isWidgetType() || object->objectName().isEmpty())
        return nullptr;
    const Control *control = PanelLayout::find(object->objectName().toLatin1().constData());
    if (!control || PanelAccessible::spokenName(*control).isEmpty())
        return nullptr;
    return new PanelAccessible(static_cast<QWidget *>(object), *control);
}

} // namespace

PanelAccessible::PanelAccessible(QWidget *widget, const Control &control)
    : QAccessibleWidget(widget, QAccessible::Button), m_control(control)
{
}

void PanelAccessible::attach(QWidget *window)
{
    static const bool installed = [] {
        QAccessible::installFactory(panelFactory);
        return true;
    }();
    Q_UNUSED(installed);

    // Tab, the popups' labels and a click that leaves the keys with the panel.
    PanelNavigation::attach(window);

    // The window is the program; the title, its only status line, is told
    // as the window's description, and screen readers hear of each change.
    window->setAccessibleName(QStringLiteral("Marquelle"));
    window->setAccessibleDescription(window->windowTitle());
    QObject::connect(window, &QWidget::windowTitleChanged, window, [window](const QString &title) {
        window->setAccessibleDescription(title);
        // Qt 6.4 tells no one of a new description by itself.
        QAccessibleEvent changed(window, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    });

    // One walk through the window's widgets rather than one per control.
    QHash<QString, QWidget *> byName;
    for (QWidget *widget : window->findChildren<QWidget *>())
        byName.insert(widget->objectName(), widget);
    for (const Control &control : PanelLayout::controls()) {
        const QString name = spokenName(control);
        QWidget *widget = name.isEmpty() ? nullptr : byName.value(QString::fromLatin1(control.name));
        if (!widget)
            continue;
        // An empty name lets a label tell of its new text by itself.
        widget->setAccessibleName(nameChanges(control) ? QString() : name);
        // Without a tooltip of its own a control would show the one of the
        // rectangle it lies on ("Cabinet Front").
        if (widget->toolTip().isEmpty())
            widget->setToolTip(name);
        // Qt makes and keeps an interface for a control as soon as the control
        // changes, while it is still nameless; the next question gets this class's.
        QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
        if (made && !dynamic_cast<PanelAccessible *>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

QString PanelAccessible::spokenName(const Control &control)
{
    if (const Spoken *spoken = spokenOf(control))
        return QString::fromUtf8(spoken->name);
    if (control.input == Input::Hole)
        return QStringLiteral("Hole %1").arg(control.hole);
    return PanelLayout::sendsCommand(control) ? QString::fromUtf8(control.text) : QString();
}

const QString &PanelAccessible::turnLeftAction()
{
    static const QString action = QStringLiteral("Turn left");
    return action;
}

const QString &PanelAccessible::turnRightAction()
{
    static const QString action = QStringLiteral("Turn right");
    return action;
}

std::optional<ControlPress::Half> PanelAccessible::halfOf(const QString &action) const
{
    if (!sendsCommand())
        return std::nullopt;
    if (m_control.input != Input::Knob && action == pressAction())
        return ControlPress::Half::Whole;
    if (m_control.input == Input::Knob && action == turnLeftAction())
        return ControlPress::Half::Left;
    if (m_control.input == Input::Knob && action == turnRightAction())
        return ControlPress::Half::Right;
    return std::nullopt;
}

bool PanelAccessible::sendsCommand() const
{
    return PanelLayout::sendsCommand(m_control);
}

QString PanelAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || !nameChanges(m_control))
        return QAccessibleWidget::text(t);
    const QString name = spokenName(m_control);
    if (const auto *lamp = qobject_cast<const OvalButton *>(widget())) {
        const bool lit = lamp->fillColor() == QColor::fromRgb(QRgb(spokenOf(m_control)->lit));
        return name + (lit ? QStringLiteral(", lit") : QStringLiteral(", dark"));
    }
    if (const auto *label = qobject_cast<const QLabel *>(widget()))
        return name + QStringLiteral(": ") + label->text();
    return name;
}

QAccessible::Role PanelAccessible::role() const
{
    return sendsCommand() ? QAccessible::Button : QAccessible::StaticText;
}

QAccessible::State PanelAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    if (m_control.input == Input::Hole) {
        state.checkable = true;
        state.checked = static_cast<const QAbstractButton *>(widget())->isChecked();
    }
    return state;
}

QStringList PanelAccessible::actionNames() const
{
    // Offered also while the control is disabled or hidden, where it does
    // nothing: a screen reader that read the actions once keeps them, and the
    // control's state says whether it works now.
    QStringList names;
    if (m_control.input == Input::Knob)
        names << turnLeftAction() << turnRightAction();
    else if (sendsCommand())
        names << pressAction();
    return names + QAccessibleWidget::actionNames();
}

void PanelAccessible::doAction(const QString &action)
{
    const auto half = halfOf(action);
    if (!half) {
        QAccessibleWidget::doAction(action);
        return;
    }
    // As a click: the press, then at once its release.
    if (ControlPress::press(widget(), *half))
        ControlPress::release(widget());
}

QStringList PanelAccessible::keyBindingsForAction(const QString &action) const
{
    const auto half = halfOf(action);
    if (!half)
        return QAccessibleWidget::keyBindingsForAction(action);
    QStringList bindings;
    for (const PanelKeys::Key &key : PanelKeys::keysOf(m_control.name)) {
        if (key.half == *half)
            bindings << KeyboardLayout::current().legend(key);
    }
    return bindings;
}

QString PanelAccessible::localizedActionDescription(const QString &action) const
{
    if (m_control.input == Input::Knob && action == turnLeftAction())
        return QStringLiteral("Turns the knob to the left");
    if (m_control.input == Input::Knob && action == turnRightAction())
        return QStringLiteral("Turns the knob to the right");
    if (m_control.input == Input::PressRelease && action == pressAction())
        return QStringLiteral("Presses and releases the button");
    return QAccessibleWidget::localizedActionDescription(action);
}
