#pragma once

#include "data/row_sinks.h"

class QTableWidget;

namespace velmora {

// The browser's list grid as RowSinks sees it: every row of the table is a data row (the titles are the
// table's header), column 0 holds the marks.
class RowSinkGridWidget : public RowSinkGrid
{
public:
    explicit RowSinkGridWidget(QTableWidget *table) : m_table(table) {}

    int rowCount() const override;
    QString cell(int row, int column) const override;
    void setCell(int row, int column, const QString &text) override;
    void appendRow() override;
    int currentRow() const override;
    void setCurrentRow(int row) override;

    QTableWidget *table() const { return m_table; }

private:
    QTableWidget *m_table;
};

// Cell text, empty for a cell without item.
QString cellText(const QTableWidget *table, int row, int column);
// Writes a cell, creating its item when needed.
void setCellText(QTableWidget *table, int row, int column, const QString &text);

} // namespace velmora
