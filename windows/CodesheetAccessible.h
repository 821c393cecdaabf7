// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>

#include <vector>

class CodesheetView;

// The code sheet as a screen reader meets it: a table named as the sheet is
// titled, with the columns Code, Hex, Key and Meaning and a row for each line
// of the sheet; the notes under the lines are its description. The sheet is a
// picture: without this a reader finds an empty area.
class CodesheetAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    // Makes every CodesheetView answer with this interface (once per program).
    static void install();

    explicit CodesheetAccessible(CodesheetView *view);
    ~CodesheetAccessible() override;

    QAccessible::Role role() const override { return QAccessible::Table; }
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    // QAccessibleTableInterface: a table to read, with nothing to select.
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface *> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

    CodesheetView *view() const;

private:
    // The headers first, then the lines' cells row by row; made with the table.
    std::vector<QAccessible::Id> m_cells;
};
