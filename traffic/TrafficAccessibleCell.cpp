// SPDX-License-Identifier: MIT
#include "traffic/TrafficAccessibleCell.h"

#include "traffic/TrafficAccessible.h"
#include "traffic/TrafficModel.h"
#include "traffic/TrafficTooltip.h"
#include "traffic/TrafficView.h"

#include <QHeaderView>
#include <QItemSelectionModel>

// The cell reads the view and model on every call and copies nothing from them. A negative row
// makes it the header cell of its column rather than a data cell.
TrafficAccessibleCell::TrafficAccessibleCell(TrafficView *view, int row, int column)
    : m_view(view), m_row(row), m_column(column)
{}

bool TrafficAccessibleCell::isValid() const
{
    const TrafficModel *model = m_view ? m_view->trafficModel() : nullptr;
    // Only upper bounds are checked, so a negative row passes as the header row. A null view, or a
    // row or column past the model's current counts (for example after Clear), makes the cell
    // invalid.
    return model && m_column < model->columnCount() && m_row < model->rowCount();
}

QWindow *TrafficAccessibleCell::window() const
{
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface *TrafficAccessibleCell::parent() const
{
    return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
}

QString TrafficAccessibleCell::text(QAccessible::Text t) const
{
    if (!isValid())
        return {};
    const TrafficModel &model = *m_view->trafficModel();
    // A header cell has only a name, taken from the model's horizontal header text; every other
    // text kind is empty.
    if (m_row < 0)
        return t == QAccessible::Name ? model.headerData(m_column, Qt::Horizontal).toString() : QString();
    switch (t) {
    case QAccessible::Name:
        return model.cell(m_row, m_column).text;
    case QAccessible::Description: {
        // What the row's tooltip says: when, over which link, what it means.
        const TrafficRow row = model.rowAt(m_row);
        // Notices never ask for hex, so their description is built as plain text.
        const bool hex = row.direction != TrafficRow::Direction::Notice && model.shownAsHex(m_row);
        // Row 0 has no earlier row, so the tooltip gets a null previous row. Any other row passes
        // the row just before it, so row 5 is described against row 4.
        if (m_row == 0)
            return TrafficTooltip::text(row, nullptr, hex);
        const TrafficRow previous = model.rowAt(m_row - 1);
        return TrafficTooltip::text(row, &previous, hex);
    }
    default:
        return {};
    }
}

bool TrafficAccessibleCell::inSight() const
{
    // Rows topRow to topRow + rowsInSight - 1 count as in sight. With topRow 100 and 30 rows in
    // sight, that is rows 100 to 129.
    return m_row >= m_view->topRow() && m_row < m_view->topRow() + m_view->rowsInSight();
}

QRect TrafficAccessibleCell::rect() const
{
    if (!isValid())
        return {};
    // The header section's position in the header's viewport is mapped to screen coordinates, as
    // the accessibility rect must be global.
    if (m_row < 0) {
        const QHeaderView *header = m_view->horizontalHeader();
        const QRect section(header->sectionViewportPosition(m_column), 0, header->sectionSize(m_column),
                            header->height());
        return QRect(header->viewport()->mapToGlobal(section.topLeft()), section.size());
    }
    // A row scrolled out of the viewport gets an empty rect rather than a position computed off
    // screen.
    if (!inSight())
        return {};
    const QRect cell = m_view->visualRect(m_view->trafficModel()->index(m_row, m_column));
    return QRect(m_view->viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::Role TrafficAccessibleCell::role() const
{
    return m_row < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QAccessible::State TrafficAccessibleCell::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    // Header cells keep an empty state: they are neither selectable nor focusable.
    if (m_row < 0)
        return state;
    state.selectable = true;
    state.focusable = true;
    state.selected = isSelected();
    const QModelIndex current = m_view->currentIndex();
    // A cell is focused only while the view itself has focus and its current index is exactly this
    // row and column.
    state.focused = m_view->hasFocus() && current.isValid() && current.row() == m_row && current.column() == m_column;
    // A row out of sight still answers, but is marked invisible and offscreen.
    if (!inSight()) {
        state.invisible = true;
        state.offscreen = true;
    }
    return state;
}

void *TrafficAccessibleCell::interface_cast(QAccessible::InterfaceType t)
{
    return t == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
}

bool TrafficAccessibleCell::isSelected() const
{
    const QItemSelectionModel *selection = m_view ? m_view->selectionModel() : nullptr;
    // Selection is by whole rows, so a cell is selected when its row is. A header cell never is.
    return m_row >= 0 && selection && selection->isRowSelected(m_row, {});
}

QList<QAccessibleInterface *> TrafficAccessibleCell::columnHeaderCells() const
{
    // install() makes the view answer with a TrafficAccessible, and this cast depends on that to
    // reach its child list.
    auto *table = m_view ? static_cast<TrafficAccessible *>(QAccessible::queryAccessibleInterface(m_view)) : nullptr;
    if (!table)
        return {};
    // Header cells are the table's first children, so child index m_column is this column's
    // header.
    QAccessibleInterface *header = table->child(m_column);
    return header ? QList<QAccessibleInterface *>{header} : QList<QAccessibleInterface *>{};
}
