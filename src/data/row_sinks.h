#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace velmora {

// What RowSinks needs of a browser grid. Data rows are numbered from 0; columns as the grid numbers
// them (column 0 is the fixed column, values start at column 1).
class RowSinkGrid
{
public:
    virtual ~RowSinkGrid() = default;
    virtual int rowCount() const = 0;
    virtual QString cell(int row, int column) const = 0;
    virtual void setCell(int row, int column, const QString &text) = 0;
    virtual void appendRow() = 0;
    virtual int currentRow() const = 0;
    virtual void setCurrentRow(int row) = 0;
};

// One registration (TMyClass): the browser grid a document form writes its saved header into.
struct RowSink
{
    int code = 0;
    RowSinkGrid *grid = nullptr; // not owned
    bool appendRow = false;

    // Writes one row: appended at the bottom when appendRow is set (into the first row when the grid
    // is still blank), otherwise over the current row. Values are handed over as a list, so any text
    // can be a value.
    void NewData(const QStringList &values);
};

// The registry of browser grids (TMys).
class RowSinks
{
public:
    RowSink &Register(int code, RowSinkGrid *grid);
    int FindByCode(int code) const;
    int Count() const { return int(m_entries.size()); }
    RowSink &Items(int index) { return *m_entries[index]; }
    void RemoveByCode(int code);
    void clear() { m_entries.clear(); }

private:
    QList<std::shared_ptr<RowSink>> m_entries;
};

} // namespace velmora
