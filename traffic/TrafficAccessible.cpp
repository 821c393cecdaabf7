// SPDX-License-Identifier: MIT
#include "traffic/TrafficAccessible.h"

#include "traffic/TrafficAccessibleCell.h"
#include "traffic/TrafficModel.h"
#include "traffic/TrafficView.h"

#include <QItemSelectionModel>

namespace {

// The class-name check is what makes the static_cast to TrafficView sound; every other object is
// left to the other factories by returning nullptr.
QAccessibleInterface *factory(const QString &classname, QObject *object)
{
    if (classname == QLatin1String("TrafficView") && object && object->isWidgetType())
        return new TrafficAccessible(static_cast<TrafficView *>(object));
    return nullptr;
}

// Packs row + 1 above the low 16 bits and the column in them, so the header row -1 maps to the
// bare column: (-1, 2) gives 2 and (0, 2) gives 0x10002. Keys stay distinct only while columns are
// below 65536.
quint64 cellKey(int row, int column)
{
    return quint64(qint64(row) + 1) << 16 | quint64(column);
}

} // namespace

// The static's initializer runs once, so calling install() again never registers the factory
// twice.
void TrafficAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

TrafficAccessible::TrafficAccessible(TrafficView *view) : QAccessibleWidget(view, QAccessible::Table) {}

// Deletes the cell interfaces this table registered.
TrafficAccessible::~TrafficAccessible()
{
    forgetCells();
}

TrafficView *TrafficAccessible::view() const
{
    return static_cast<TrafficView *>(widget());
}

// The description counts the rows and lists the newest row's non-empty cells as "header: text",
// e.g. "2 rows; the newest: " followed by those pairs.
QString TrafficAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return QStringLiteral("Traffic");
    case QAccessible::Description: {
        // Asked for by the user (a reader's "where am I"): how many rows,
        // and the newest one.
        const int rows = rowCount();
        if (rows == 0)
            return QStringLiteral("No rows");
        const TrafficModel &model = *view()->trafficModel();
        QStringList newest;
        for (int column = 0; column < model.columnCount(); ++column) {
            const QString text = model.cell(rows - 1, column).text;
            if (!text.isEmpty())
                newest << model.headerData(column, Qt::Horizontal).toString() + QStringLiteral(": ") + text;
        }
        const QString count = rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows);
        return count + QStringLiteral("; the newest: ") + newest.join(QStringLiteral(", "));
    }
    default:
        return QAccessibleWidget::text(t);
    }
}

int TrafficAccessible::columnCount() const
{
    const TrafficModel *model = view()->trafficModel();
    return model ? model->columnCount() : 0;
}

int TrafficAccessible::rowCount() const
{
    const TrafficModel *model = view()->trafficModel();
    return model ? model->rowCount() : 0;
}

// Children are one header cell per column, one row of cells for each row in sight, then the bars.
// Example: 100 rows, top row 95, 20 rows in sight and 3 columns give 3 × (1 + 5) = 18 cells before
// the bars.
int TrafficAccessible::childCount() const
{
    const int inSight = std::clamp(rowCount() - view()->topRow(), 0, view()->rowsInSight());
    return columnCount() * (1 + inSight) + int(view()->accessibleBars().size());
}

// The header row -1 takes indices 0 to columns - 1; a data row is offset by its place below the
// top row, and rows out of sight or past the end have no index.
int TrafficAccessible::childIndex(int row, int column) const
{
    const int columns = columnCount();
    if (column < 0 || column >= columns)
        return -1;
    if (row < 0)
        return column;
    const int at = row - view()->topRow();
    if (at < 0 || at >= view()->rowsInSight() || row >= rowCount())
        return -1;
    return columns * (1 + at) + column;
}

// The inverse of childIndex(): with 3 columns and top row 10, index 7 is row 10 + 7 / 3 - 1 = 11,
// column 1; indices past the cells go to the bars in their order.
QAccessibleInterface *TrafficAccessible::child(int index) const
{
    const int columns = columnCount();
    if (index < 0 || columns == 0)
        return nullptr;
    const int cells = childCount() - int(view()->accessibleBars().size());
    if (index >= cells) {
        const QList<QWidget *> bars = view()->accessibleBars();
        return index - cells < bars.size() ? QAccessible::queryAccessibleInterface(bars[index - cells]) : nullptr;
    }
    const int row = index < columns ? -1 : view()->topRow() + index / columns - 1;
    return cell(row, index % columns);
}

// A cell is accepted only if it belongs to this table; anything else is looked up among the bars
// by its widget.
int TrafficAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    if (child->role() == QAccessible::Cell || child->role() == QAccessible::ColumnHeader) {
        auto *cell = const_cast<QAccessibleInterface *>(child)->tableCellInterface();
        if (!cell || cell->table() != this)
            return -1;
        return childIndex(child->role() == QAccessible::ColumnHeader ? -1 : cell->rowIndex(), cell->columnIndex());
    }
    const QList<QWidget *> bars = view()->accessibleBars();
    const qsizetype bar = bars.indexOf(qobject_cast<QWidget *>(child->object()));
    return bar < 0 ? -1 : childCount() - int(bars.size()) + int(bar);
}

// Bars are tested first against their global rectangles; otherwise the point is mapped into the
// viewport and the view's indexAt() picks the cell.
QAccessibleInterface *TrafficAccessible::childAt(int x, int y) const
{
    for (QWidget *bar : view()->accessibleBars()) {
        if (QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()).contains(x, y))
            return QAccessible::queryAccessibleInterface(bar);
    }
    const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view()->indexAt(at);
    return index.isValid() ? cell(index.row(), index.column()) : nullptr;
}

QAccessibleInterface *TrafficAccessible::focusChild() const
{
    const QModelIndex current = view()->currentIndex();
    if (view()->hasFocus() && current.isValid())
        return cell(current.row(), current.column());
    return QAccessibleWidget::focusChild();
}

void *TrafficAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

// Interfaces are cached by cellKey() and registered with QAccessible so they keep stable ids. When
// the cache reaches kKeptCells, all of them are dropped at once, not just the oldest.
QAccessibleInterface *TrafficAccessible::cell(int row, int column) const
{
    const quint64 key = cellKey(row, column);
    if (const auto found = m_cells.constFind(key); found != m_cells.cend())
        return QAccessible::accessibleInterface(*found);
    // The cells a reader has visited are kept, up to a bound.
    if (m_cells.size() >= kKeptCells)
        const_cast<TrafficAccessible *>(this)->forgetCells();
    auto *made = new TrafficAccessibleCell(view(), row, column);
    m_cells.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

void TrafficAccessible::forgetCells()
{
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
    m_cells.clear();
}

// cell() itself checks no bounds, so this is where requests outside the model are turned away.
QAccessibleInterface *TrafficAccessible::cellAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    return cell(row, column);
}

QString TrafficAccessible::columnDescription(int column) const
{
    const TrafficModel *model = view()->trafficModel();
    return model ? model->headerData(column, Qt::Horizontal).toString() : QString();
}

// Rows have no header, so no description.
QString TrafficAccessible::rowDescription(int) const
{
    return {};
}

QList<int> TrafficAccessible::selectedRows() const
{
    QList<int> rows;
    if (const QItemSelectionModel *selection = view()->selectionModel()) {
        for (const QModelIndex &index : selection->selectedRows())
            rows << index.row();
    }
    return rows;
}

int TrafficAccessible::selectedRowCount() const
{
    return int(selectedRows().size());
}

// Selection is by whole rows, so every selected row counts all its columns.
int TrafficAccessible::selectedCellCount() const
{
    return selectedRowCount() * columnCount();
}

QList<QAccessibleInterface *> TrafficAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    for (const int row : selectedRows()) {
        for (int column = 0; column < columnCount(); ++column)
            cells << cell(row, column);
    }
    return cells;
}

bool TrafficAccessible::isRowSelected(int row) const
{
    const QItemSelectionModel *selection = view()->selectionModel();
    return selection && selection->isRowSelected(row, {});
}

// Makes the row the only selection and puts the current index on its first column.
bool TrafficAccessible::selectRow(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    view()->selectionModel()->setCurrentIndex(view()->trafficModel()->index(row, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

// Clears the whole selection, not only the given row.
bool TrafficAccessible::unselectRow(int row)
{
    if (!isRowSelected(row))
        return false;
    view()->selectionModel()->clearSelection();
    return true;
}

// Every other kind of change, such as rows removed or a model reset, drops all cached cells so
// they are built afresh on the next request.
void TrafficAccessible::modelChange(QAccessibleTableModelChangeEvent *event)
{
    // Rows added at the end move no cell; anything else may have.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::RowsInserted &&
        event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
        forgetCells();
}
