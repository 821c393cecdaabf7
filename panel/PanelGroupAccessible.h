// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <vector>

// A group of the panel as a screen reader walks it: the panel itself or one of
// its rectangles, whose members are listed as the panel is read (section by
// section, row by row, left to right) rather than in the order they were made,
// which is the order they are drawn in. A member may be a control that lies
// elsewhere (the backglass's buttons lie on the window) or a group of the
// reading's own (the player buttons, PanelRowAccessible).
class PanelGroupAccessible : public QAccessibleWidget
{
public:
    struct Member {
        QPointer<QWidget> widget;
        QAccessible::Id group = 0; // a group that no widget carries
    };

    PanelGroupAccessible(QWidget *carrier, QAccessible::Role role, std::vector<Member> members);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    // Shared with the groups no widget carries.
    static QAccessibleInterface *interfaceOf(const Member &member);
    static int indexIn(const std::vector<Member> &members, const QAccessibleInterface *child);
    // The member shown at a point of the screen; the last in reading order
    // where members overlap (the code overlay over the backglass).
    static QAccessibleInterface *memberAt(const std::vector<Member> &members, const QPoint &at);

private:
    std::vector<Member> m_members;
};
