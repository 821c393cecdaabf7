// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleInterface>
#include <QPointer>

class CodesheetView;

// One cell of the code sheet's table for a screen reader: a line's code, its
// hexadecimal bytes, its key or its meaning; row -1 is the column's header.
class CodesheetAccessibleCell : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    CodesheetAccessibleCell(CodesheetView *view, int row, int column);

    // Valid only while the view lives.
    bool isValid() const override { return m_view; }
    // The cell has no QObject of its own: it is a registered interface that is reached through the
    // table.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    // A leaf: it has no children, has nothing under a point and has no focus child.
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    // The text is read-only; setting it does nothing.
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    // QAccessibleTableCellInterface
    bool isSelected() const override { return false; }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    // -1 for a header cell.
    int rowIndex() const override { return m_row; }
    // Each cell spans exactly one row and one column.
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    // The table is the parent, the interface of the view.
    QAccessibleInterface *table() const override { return parent(); }

private:
    // Turns null when the view is destroyed; the methods that reach the view check it first.
    QPointer<CodesheetView> m_view;
    // -1 for the header row, otherwise an index into the view's lines.
    int m_row;
    int m_column;
};
