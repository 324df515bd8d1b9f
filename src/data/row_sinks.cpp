/*
 * Keeps grid registrations by code and writes rows of values into them. Entries sit behind shared
 * pointers, so a reference returned by Register stays valid while the list grows, until
 * RemoveByCode or clear drops that entry.
 */
#include "data/row_sinks.h"

namespace velmora {

void RowSink::NewData(const QStringList &values)
{
    if (!grid)
        return;
    if (appendRow) {
        // No row is appended while row 0 has an empty first value column; the values then go to
        // the grid's last row.
        if (grid->rowCount() == 0 || !grid->cell(0, 1).isEmpty())
            grid->appendRow();
        grid->setCurrentRow(grid->rowCount() - 1);
    }
    const int row = grid->currentRow();
    if (row < 0)
        return;
    for (int i = 0; i < values.size(); ++i)
        grid->setCell(row, i + 1, values[i]);
}

RowSink &RowSinks::Register(int code, RowSinkGrid *grid)
{
    auto entry = std::make_shared<RowSink>();
    entry->code = code;
    entry->grid = grid;
    m_entries.append(entry);
    return *entry;
}

int RowSinks::FindByCode(int code) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->code == code)
            return i;
    }
    return -1;
}

void RowSinks::RemoveByCode(int code)
{
    m_entries.removeIf([code](const std::shared_ptr<RowSink> &e) { return e->code == code; });
}

} // namespace velmora
