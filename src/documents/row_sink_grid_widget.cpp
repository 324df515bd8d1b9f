/*
 * Adapts a QTableWidget to the RowSinkGrid interface through two free helpers that read and write
 * cells by item. Each grid method forwards to the table. setCell ignores columns the table lacks.
 * setCurrentRow keeps the current column but never selects column 0, which holds the marks.
 */
#include "documents/row_sink_grid_widget.h"

#include <QTableWidget>

namespace velmora {

QString cellText(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

void setCellText(QTableWidget *table, int row, int column, const QString &text)
{
    // The text is only set when it differs, so an unchanged cell causes no change notification.
    if (QTableWidgetItem *item = table->item(row, column)) {
        if (item->text() != text)
            item->setText(text);
        return;
    }
    table->setItem(row, column, new QTableWidgetItem(text));
}

int RowSinkGridWidget::rowCount() const
{
    return m_table->rowCount();
}

QString RowSinkGridWidget::cell(int row, int column) const
{
    return cellText(m_table, row, column);
}

void RowSinkGridWidget::setCell(int row, int column, const QString &text)
{
    // Columns beyond the table are ignored; the row is not checked here.
    if (column < m_table->columnCount())
        setCellText(m_table, row, column, text);
}

void RowSinkGridWidget::appendRow()
{
    m_table->setRowCount(m_table->rowCount() + 1);
}

int RowSinkGridWidget::currentRow() const
{
    return m_table->currentRow();
}

void RowSinkGridWidget::setCurrentRow(int row)
{
    // A current column of 0 or none (-1) becomes 1, and the result is clamped to the last column.
    const int column = m_table->currentColumn() > 0 ? m_table->currentColumn() : 1;
    m_table->setCurrentCell(row, qMin(column, m_table->columnCount() - 1));
}

} // namespace velmora
