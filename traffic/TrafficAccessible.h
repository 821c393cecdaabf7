// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

class QAccessibleTableCellInterface;
class TrafficView;

// The traffic list as a screen reader meets it: a table named "Traffic" with
// its column headers, its rows, each cell's text (a notice's too) and the
// selected row. Qt gives a table interface only to its own table, tree and
// list views; the list paints its rows itself, so it says them itself.
//
// Every row can be asked for through the table interface; the children a
// reader walks are the column headers, the cells of the rows in sight (so
// that a list of fifty million rows is not walked whole) and the bars the
// list shows (the find bar, the new rows' bar, the filter's line). New rows are not
// announced as they stream: the reader hears the newest row when the user
// asks for it (End, or the table's description), and the row the user or
// Find moves to.
class TrafficAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    // Makes every TrafficView answer with this interface (once per program).
    static void install();

    explicit TrafficAccessible(TrafficView *view);
    ~TrafficAccessible() override;

    QAccessible::Role role() const override { return QAccessible::Table; }
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

    TrafficView *view() const;
    // The child index of a cell (header cells first, then the rows in sight), or -1.
    int childIndex(int row, int column) const;

private:
    // A cell's interface, made once and kept while its row is where it was.
    QAccessibleInterface *cell(int row, int column) const;
    void forgetCells();

    static constexpr qsizetype kKeptCells = 4096;
    mutable QHash<quint64, QAccessible::Id> m_cells;
};
