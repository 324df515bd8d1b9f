#include "app/string_grid_widget.h"

#include "app/grid_layout.h"
#include "app/session.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QTableWidget>

namespace velmora {

namespace {
void emptyRow(QTableWidget *grid, int row)
{
    for (int c = 0; c < grid->columnCount(); ++c)
        if (QTableWidgetItem *item = grid->item(row, c))
            item->setText(QString());
}
} // namespace

bool ClearGrid(QTableWidget *grid)
{
    grid->clearContents();
    grid->setRowCount(1);
    return true;
}

void DeleteGridRow(QTableWidget *grid)
{
    const int row = grid->currentRow();
    if (row < 0 || row >= grid->rowCount())
        return;
    if (grid->rowCount() <= 1) {
        emptyRow(grid, row);
        return;
    }
    grid->removeRow(row);
}

void ClearInputs(QWidget *form)
{
    const auto edits = form->findChildren<QLineEdit *>();
    for (QLineEdit *edit : edits) {
        // The text parts of pick lists and spin boxes belong to those controls.
        QWidget *owner = edit->parentWidget();
        if (qobject_cast<QComboBox *>(owner) || qobject_cast<QAbstractSpinBox *>(owner))
            continue;
        edit->clear();
    }
    const auto combos = form->findChildren<QComboBox *>();
    for (QComboBox *combo : combos) {
        combo->setCurrentIndex(-1);
        if (combo->isEditable())
            combo->clearEditText();
    }
    const auto checks = form->findChildren<QCheckBox *>();
    for (QCheckBox *check : checks)
        check->setChecked(false);
}

bool LoadGridLayout(QTableWidget *grid, int section)
{
    QList<bool> shown;
    for (int c = 1; c < grid->columnCount(); ++c)
        shown.append(!grid->isColumnHidden(c));
    const QList<int> widths = loadGridWidths(session().gridIniPath(), section, shown);
    for (int c = 1; c < grid->columnCount() && c - 1 < widths.size(); ++c)
        if (shown[c - 1])
            grid->setColumnWidth(c, widths[c - 1]);
    return true;
}

bool SaveGridLayout(QTableWidget *grid, int section)
{
    QList<int> widths;
    for (int c = 1; c < grid->columnCount(); ++c)
        widths.append(grid->isColumnHidden(c) ? -1 : grid->columnWidth(c));
    saveGridWidths(session().gridIniPath(), section, widths);
    return true;
}

bool LoadReportGridLayout(QTableView *grid, int functionCode)
{
    const int columns = grid->model() ? grid->model()->columnCount() : 0;
    const QList<int> widths = loadReportGridWidths(session().gridIniPath(), functionCode, columns);
    for (int c = 0; c < columns && c < widths.size(); ++c)
        grid->setColumnWidth(c, widths[c]);
    return true;
}

bool SaveReportGridLayout(QTableView *grid, int functionCode)
{
    const int columns = grid->model() ? grid->model()->columnCount() : 0;
    QList<int> widths;
    for (int c = 0; c < columns; ++c)
        widths.append(grid->columnWidth(c));
    saveReportGridWidths(session().gridIniPath(), functionCode, widths);
    return true;
}

} // namespace velmora
