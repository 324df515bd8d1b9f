/*
 * Resets grids and forms. ClearGrid and DeleteGridRow always leave a table with at least one row.
 * ClearInputs walks a form's child widgets and empties its edits, pick lists and check boxes.
 */
#include "app/string_grid_widget.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

namespace velmora {

namespace {
// Only cells that already have an item are emptied; cells without one are left alone.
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
    // clearContents keeps the row count, so the rows are cut down to one afterwards. The function
    // always returns true.
    grid->setRowCount(1);
    return true;
}

void DeleteGridRow(QTableWidget *grid)
{
    const int row = grid->currentRow();
    if (row < 0 || row >= grid->rowCount())
        return;
    // Removing the last row would leave a table with no rows, so that row is emptied instead.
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
        // Index -1 shows no selection, but an editable combo box still keeps its typed text, so
        // that text is cleared separately.
        combo->setCurrentIndex(-1);
        if (combo->isEditable())
            combo->clearEditText();
    }
    const auto checks = form->findChildren<QCheckBox *>();
    for (QCheckBox *check : checks)
        check->setChecked(false);
}

} // namespace velmora
