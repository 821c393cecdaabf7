// SPDX-License-Identifier: MIT
#include "panel/PanelRowAccessible.h"

#include <QWidget>
#include <QWindow>

PanelRowAccessible::PanelRowAccessible(QWidget *panel, const QString &name,
                                       std::vector<PanelGroupAccessible::Member> members)
    : m_panel(panel), m_name(name), m_members(std::move(members))
{
}

// The new interface is handed to Qt's accessibility registry under an id; the connection to the
// panel's destroyed signal deletes it by that id, so the group disappears when the panel does.
QAccessible::Id PanelRowAccessible::make(QWidget *panel, const QString &name,
                                         std::vector<PanelGroupAccessible::Member> members)
{
    const QAccessible::Id id =
        QAccessible::registerAccessibleInterface(new PanelRowAccessible(panel, name, std::move(members)));
    QObject::connect(panel, &QObject::destroyed, [id] { QAccessible::deleteAccessibleInterface(id); });
    return id;
}

bool PanelRowAccessible::isValid() const
{
    // m_panel is a QPointer and reads null once the panel is destroyed, so the group reports
    // itself invalid from then until its deletion runs.
    return m_panel;
}

QWindow *PanelRowAccessible::window() const
{
    return m_panel ? m_panel->window()->windowHandle() : nullptr;
}

QAccessibleInterface *PanelRowAccessible::focusChild() const
{
    // The first member in list order whose widget has the focus wins; null when the focus is on
    // none of them or a member's widget is gone.
    for (const PanelGroupAccessible::Member &member : m_members) {
        if (member.widget && member.widget->hasFocus())
            return PanelGroupAccessible::interfaceOf(member);
    }
    return nullptr;
}

QAccessibleInterface *PanelRowAccessible::childAt(int x, int y) const
{
    return PanelGroupAccessible::memberAt(m_members, QPoint(x, y));
}

QAccessibleInterface *PanelRowAccessible::parent() const
{
    return m_panel ? QAccessible::queryAccessibleInterface(m_panel) : nullptr;
}

QAccessibleInterface *PanelRowAccessible::child(int index) const
{
    // An index outside 0 to childCount() - 1 gives null: with three members, -1 and 3 both do.
    return index >= 0 && index < childCount() ? PanelGroupAccessible::interfaceOf(m_members[size_t(index)]) : nullptr;
}

int PanelRowAccessible::childCount() const
{
    return int(m_members.size());
}

int PanelRowAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return PanelGroupAccessible::indexIn(m_members, child);
}

QString PanelRowAccessible::text(QAccessible::Text t) const
{
    // Only the name is answered; every other text is empty.
    return t == QAccessible::Name ? m_name : QString();
}

QRect PanelRowAccessible::rect() const
{
    // Starts as a null QRect, which a union replaces by the other rectangle, so the first visible
    // member sets the start. Members at global (100,500) and (150,500), each 40 by 30, give
    // (100,500) 90 by 30; with no member visible the result stays null.
    QRect shown;
    for (const PanelGroupAccessible::Member &member : m_members) {
        if (member.widget && member.widget->isVisible())
            shown |= QRect(member.widget->mapToGlobal(QPoint(0, 0)), member.widget->size());
    }
    return shown;
}

QAccessible::State PanelRowAccessible::state() const
{
    QAccessible::State state;
    // Only visibility is reported, and it follows the panel, not the members.
    state.invisible = !m_panel || !m_panel->isVisible();
    return state;
}
