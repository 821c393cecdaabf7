// SPDX-License-Identifier: MIT
#include "panel/PanelAccessible.h"

#include "panel/ControlPress.h"
#include "layout/KeyboardLayout.h"
#include "panel/OvalButton.h"
#include "layout/PanelKeys.h"
#include "layout/PanelLayout.h"
#include "panel/PanelGroupAccessible.h"
#include "panel/PanelNavigation.h"
#include "panel/PanelRowAccessible.h"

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

// The lamps, the balls count and the holes: their names carry what they show.
bool nameChanges(const Control &control)
{
    if (control.input == Input::Hole)
        return true;
    const Spoken *spoken = spokenOf(control);
    return spoken && (spoken->lit != PanelLayout::kNoColour || control.kind == PanelLayout::Kind::Label);
}

// A control read in a group other than the widget it lies on keeps that
// group's interface here.
const char *const kReadingParent = "readingParent";

void tellNameChanged(QObject *control)
{
    // Holes change with the controller's messages: no event is made while no
    // assistive technology listens.
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(control, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

// Puts an interface of the program's own in place of the one Qt has made for
// the widget, if any.
QAccessible::Id replaceInterface(QWidget *widget, QAccessibleInterface *own)
{
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    return QAccessible::registerAccessibleInterface(own);
}

// The panel's tree as it is read (PanelNavigation): its rectangles and the
// player buttons' row as groups, their members and the window's own controls
// in reading order.
void readAsThePanel(const QHash<QString, QWidget *> &byName)
{
    QWidget *backglass = byName.value(QStringLiteral("Rectangle1"));
    QWidget *panel = backglass ? backglass->parentWidget() : nullptr;
    if (!panel)
        return;
    const auto membersOf = [&byName](const QStringList &names) {
        std::vector<PanelGroupAccessible::Member> members;
        for (const QString &name : names) {
            if (QWidget *widget = byName.value(name))
                members.push_back({widget, 0});
        }
        return members;
    };
    std::vector<PanelGroupAccessible::Member> top;
    for (const PanelNavigation::ReadingGroup &group : PanelNavigation::readingGroups()) {
        QWidget *carrier = group.carrier.isEmpty() ? nullptr : byName.value(group.carrier);
        const auto members = membersOf(group.members);
        const QAccessible::Id id =
            carrier ? replaceInterface(carrier, new PanelGroupAccessible(carrier, QAccessible::Grouping, members))
                    : PanelRowAccessible::make(panel, group.name, members);
        for (const PanelGroupAccessible::Member &member : members) {
            if (member.widget->parentWidget() != carrier)
                member.widget->setProperty(kReadingParent, id);
        }
        top.push_back({carrier, carrier ? 0 : id});
    }
    const auto rest = membersOf(PanelNavigation::readingRest());
    top.insert(top.end(), rest.begin(), rest.end());
    replaceInterface(panel, new PanelGroupAccessible(panel, QAccessible::Client, top));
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
        if (control.input == Input::Hole) {
            QObject::connect(static_cast<QAbstractButton *>(widget), &QAbstractButton::toggled, widget,
                             [widget] { tellNameChanged(widget); });
        }
    }
    readAsThePanel(byName);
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
    if (m_control.input == Input::Hole) {
        const bool down = static_cast<const QAbstractButton *>(widget())->isChecked();
        return name + (down ? QStringLiteral(", down") : QStringLiteral(", up"));
    }
    if (const auto *lamp = qobject_cast<const OvalButton *>(widget())) {
        const bool lit = lamp->fillColor() == QColor::fromRgb(QRgb(spokenOf(m_control)->lit));
        return name + (lit ? QStringLiteral(", lit") : QStringLiteral(", dark"));
    }
    if (const auto *label = qobject_cast<const QLabel *>(widget()))
        return name + QStringLiteral(": ") + label->text();
    return name;
}

QAccessibleInterface *PanelAccessible::parent() const
{
    const QVariant group = widget()->property(kReadingParent);
    if (group.isValid())
        return QAccessible::accessibleInterface(group.value<QAccessible::Id>());
    return QAccessibleWidget::parent();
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
