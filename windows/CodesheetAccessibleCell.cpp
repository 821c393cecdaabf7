// SPDX-License-Identifier: MIT
#include "windows/CodesheetAccessibleCell.h"

#include "windows/CodesheetView.h"

// Row -1 makes the column's header cell; a row from 0 up indexes the view's lines.
CodesheetAccessibleCell::CodesheetAccessibleCell(CodesheetView *view, int row, int column)
    : m_view(view), m_row(row), m_column(column)
{
}

QWindow *CodesheetAccessibleCell::window() const
{
    // The native handle of the view's top-level window; null once the view is gone.
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface *CodesheetAccessibleCell::parent() const
{
    // The interface Qt has for the view, which the factory makes a CodesheetAccessible.
    return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
}

QString CodesheetAccessibleCell::text(QAccessible::Text t) const
{
    if (!m_view || t != QAccessible::Name)
        return {};
    if (m_row < 0)
        return CodePictures::sheetHeadings().value(m_column);
    // The row indexes lines() unchecked; the lines are fixed when the view is made, and the table
    // makes cells only for rows that exist.
    const CodePictures::SheetLine &line = m_view->lines()[size_t(m_row)];
    switch (m_column) {
    case 0:
        return line.code;
    case 1:
        return line.hex;
    case 2:
        return line.key;
    // Any column past 2 reads as the meaning.
    default:
        return line.meaning;
    }
}

QRect CodesheetAccessibleCell::rect() const
{
    // An empty sheet gives no place for any cell, the headers included.
    if (!m_view || m_view->lines().empty())
        return {};
    // The headings stand above the first column's lines.
    const QRect line = m_row < 0
                           ? m_view->lines().front().rect.translated(0, -m_view->lines().front().rect.height() - 5)
                           : m_view->lines()[size_t(m_row)].rect;
    // A header uses the first line's rectangle lifted by its height plus 5: a line at y=100, 20
    // high, puts the headings at y=75. sheetCell takes the column's part in view coordinates, then
    // the cell is moved to screen ones.
    const QRect cell = CodePictures::sheetCell(line, m_column);
    return QRect(m_view->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::Role CodesheetAccessibleCell::role() const
{
    return m_row < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QAccessible::State CodesheetAccessibleCell::state() const
{
    QAccessible::State state;
    // Invalid once the view is destroyed; every cell is read-only.
    state.invalid = !m_view;
    state.readOnly = true;
    return state;
}

void *CodesheetAccessibleCell::interface_cast(QAccessible::InterfaceType t)
{
    // Only the table-cell interface is offered; there is no base to fall back to.
    return t == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
}

QList<QAccessibleInterface *> CodesheetAccessibleCell::columnHeaderCells() const
{
    QAccessibleInterface *table = parent();
    // A header cell has no header; a data cell's header is the table's child at its column index,
    // because the headers come first among the table's children.
    QAccessibleInterface *header = m_row >= 0 && table ? table->child(m_column) : nullptr;
    return header ? QList<QAccessibleInterface *>{header} : QList<QAccessibleInterface *>{};
}
