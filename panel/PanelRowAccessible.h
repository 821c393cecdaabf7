// SPDX-License-Identifier: MIT
#pragma once

#include "panel/PanelGroupAccessible.h"

// A group that a screen reader finds on the panel but no widget carries: the
// row of player buttons, which lie on the backglass's rectangle below the
// rail, read as a group of their own after the rail. Made once per panel and
// forgotten with it.
class PanelRowAccessible : public QAccessibleInterface
{
public:
    // Registers the group; it is deleted when `panel` goes.
    static QAccessible::Id make(QWidget *panel, const QString &name,
                                std::vector<PanelGroupAccessible::Member> members);

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface *focusChild() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Grouping; }
    QAccessible::State state() const override;

private:
    PanelRowAccessible(QWidget *panel, const QString &name, std::vector<PanelGroupAccessible::Member> members);

    QPointer<QWidget> m_panel;
    QString m_name;
    std::vector<PanelGroupAccessible::Member> m_members;
};
