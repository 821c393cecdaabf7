// SPDX-License-Identifier: MIT
#include "panel/PanelGroupAccessible.h"

#include <QWidget>

// The members are copied in as given, and their order is the reading order that the other methods
// index into.
PanelGroupAccessible::PanelGroupAccessible(QWidget *carrier, QAccessible::Role role, std::vector<Member> members)
    : QAccessibleWidget(carrier, role), m_members(std::move(members))
{
}

// A member with a group id is looked up by that id, and the id wins even when a widget is set too.
// With no id, the widget is asked; a destroyed widget (null QPointer) gives null.
QAccessibleInterface *PanelGroupAccessible::interfaceOf(const Member &member)
{
    if (member.group)
        return QAccessible::accessibleInterface(member.group);
    return member.widget ? QAccessible::queryAccessibleInterface(member.widget) : nullptr;
}

// A linear search that compares each member's interface with `child`. A null `child` gives -1 at
// once rather than matching a member whose interface is null.
int PanelGroupAccessible::indexIn(const std::vector<Member> &members, const QAccessibleInterface *child)
{
    for (size_t i = 0; i < members.size(); ++i) {
        if (child && interfaceOf(members[i]) == child)
            return int(i);
    }
    return -1;
}

QAccessibleInterface *PanelGroupAccessible::memberAt(const std::vector<Member> &members, const QPoint &at)
{
    // Walks from the back so that, where members overlap, the one latest in reading order is
    // returned.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        QAccessibleInterface *member = interfaceOf(*it);
        // Members without an interface, or marked invisible, are passed over even when their
        // rectangle holds the point.
        if (member && !member->state().invisible && member->rect().contains(at))
            return member;
    }
    return nullptr;
}

int PanelGroupAccessible::childCount() const
{
    return int(m_members.size());
}

QAccessibleInterface *PanelGroupAccessible::child(int index) const
{
    // A negative or too large index gives null instead of reaching past the vector.
    return index >= 0 && index < childCount() ? interfaceOf(m_members[size_t(index)]) : nullptr;
}

int PanelGroupAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return indexIn(m_members, child);
}

QAccessibleInterface *PanelGroupAccessible::childAt(int x, int y) const
{
    return memberAt(m_members, QPoint(x, y));
}
