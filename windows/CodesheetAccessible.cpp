// SPDX-License-Identifier: MIT
#include "windows/CodesheetAccessible.h"

#include "windows/CodesheetAccessibleCell.h"
#include "windows/CodesheetView.h"

#include <algorithm>

namespace {

// Gives a table interface for a CodesheetView and null for any other object, leaving it to the
// other factories.
QAccessibleInterface *factory(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<CodesheetView *>(object))
        return new CodesheetAccessible(view);
    return nullptr;
}

} // namespace

void CodesheetAccessible::install()
{
    // The static runs the lambda only on the first call, so each later install call does nothing.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

CodesheetAccessible::CodesheetAccessible(CodesheetView *view) : QAccessibleWidget(view, QAccessible::Table)
{
    // Cells are made once, for the lines the view holds; row -1 adds the header row, so 10 lines
    // and 4 headings give 11 × 4 = 44 cells.
    const int columns = columnCount();
    for (int row = -1; row < rowCount(); ++row) {
        for (int column = 0; column < columns; ++column)
            m_cells.push_back(QAccessible::registerAccessibleInterface(new CodesheetAccessibleCell(view, row, column)));
    }
}

CodesheetAccessible::~CodesheetAccessible()
{
    // Each registered cell is removed from the registry and destroyed with the table.
    for (const QAccessible::Id id : m_cells)
        QAccessible::deleteAccessibleInterface(id);
}

CodesheetView *CodesheetAccessible::view() const
{
    return static_cast<CodesheetView *>(widget());
}

QString CodesheetAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return CodePictures::sheetTitle();
    case QAccessible::Description:
        // The notes are joined with single spaces into one description.
        return view()->notes().join(QLatin1Char(' '));
    default:
        return QAccessibleWidget::text(t);
    }
}

int CodesheetAccessible::columnCount() const
{
    return int(CodePictures::sheetHeadings().size());
}

int CodesheetAccessible::rowCount() const
{
    return int(view()->lines().size());
}

int CodesheetAccessible::childCount() const
{
    return int(m_cells.size());
}

QAccessibleInterface *CodesheetAccessible::child(int index) const
{
    return index >= 0 && index < childCount() ? QAccessible::accessibleInterface(m_cells[size_t(index)]) : nullptr;
}

int CodesheetAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // A null child is looked up as id 0 and is never dereferenced.
    const QAccessible::Id id = child ? QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child)) : 0;
    const auto found = std::find(m_cells.begin(), m_cells.end(), id);
    return found == m_cells.end() ? -1 : int(found - m_cells.begin());
}

QAccessibleInterface *CodesheetAccessible::childAt(int x, int y) const
{
    // Searches the cells in order, headers first, by their rectangles, which are in screen
    // coordinates, as are the x and y that a screen reader passes.
    for (int index = 0; index < childCount(); ++index) {
        QAccessibleInterface *cell = child(index);
        if (cell->rect().contains(x, y))
            return cell;
    }
    return nullptr;
}

void *CodesheetAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // Screen readers reach the table methods through this cast; any other interface type goes to
    // the widget base.
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessibleInterface *CodesheetAccessible::cellAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    // The one-row offset skips the headers at the front of m_cells: with four columns, row 0 and
    // column 2 is child (0 + 1) × 4 + 2 = 6.
    return child((row + 1) * columnCount() + column);
}

QString CodesheetAccessible::columnDescription(int column) const
{
    // QList::value gives an empty string for a column out of range.
    return CodePictures::sheetHeadings().value(column);
}
