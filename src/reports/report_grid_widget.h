#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <vector>

class QTableView;

namespace velmora {

namespace reports {
class ReportResult;
struct GridExport;
} // namespace reports

// The model of a report grid: reads the cells of the result it is given (never copies them) and
// keeps only the order of the rows, so a title click sorts without touching the result.
class ReportTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ReportTableModel(QObject *parent = nullptr);

    // The result stays owned by the caller and must outlive its use here; nullptr empties the grid.
    void setResult(const reports::ReportResult *result);
    const reports::ReportResult *result() const { return m_result; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Stable: rows that compare equal keep their query order. NULLs come first in ascending order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The result row shown at a grid row.
    int resultRow(int gridRow) const;
    // True for the cells drawn red on yellow: a negative amount owed or settled in the statements.
    bool isAlarmCell(int gridRow, int column) const;

private:
    const reports::ReportResult *m_result = nullptr;
    std::vector<int> m_order; // grid row -> result row; empty while unsorted
};

// A report grid: the table with sortable titles, and under it a footer row of sums that follows the
// table's columns (widths, hidden columns, horizontal scrolling).
class ReportGridWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ReportGridWidget(QWidget *parent = nullptr);

    QTableView *view() const { return m_view; }
    ReportTableModel *model() const { return m_model; }

    // Shows a result: columns as the result gives them, widths as given (one per column), the
    // result's hidden columns hidden, unsorted. nullptr empties the grid.
    void showResult(const reports::ReportResult *result, const QList<int> &widths = {});
    // Widths that fit the titles, the shown rows and the footer (for a report without saved widths).
    void fitColumns();
    // Current widths, -1 for hidden columns.
    QList<int> columnWidths() const;
    // The footer cell as drawn: "合计", the sum, or empty.
    QString footerText(int column) const;
    int footerHeight() const;
    // The grid as shown, for the spreadsheet export: shown columns in their order and widths, rows in
    // their shown order, the footer. The cells are read from the result when written.
    reports::GridExport exportView(const QString &title, const QString &conditions) const;

Q_SIGNALS:
    void rowActivated(int resultRow);

private:
    void titleClicked(int column);

    QTableView *m_view = nullptr;
    ReportTableModel *m_model = nullptr;
    QWidget *m_footer = nullptr;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace velmora
