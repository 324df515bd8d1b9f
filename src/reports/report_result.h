#pragma once

#include "app/money.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <limits>
#include <optional>
#include <vector>

namespace velmora {

class Query;
class RowCursor;

namespace reports {

// How a report column's values are kept and shown: names and texts, dates, or figures of a kind.
// Money is kept to the cent and shown exactly (money::centsText, its sums added in whole cents);
// quantities, prices and other figures (codes, percentages) in the shortest form of formatNumber.
enum class ColumnType { Text, Number, Money, Quantity, Price, Date };

struct ReportColumn
{
    QString title; // the Chinese caption the grid shows
    ColumnType type = ColumnType::Text;
    bool isFigure() const { return type != ColumnType::Text && type != ColumnType::Date; }
};

// The rows of one report run, kept once, column by column and typed, so a window model, the
// spreadsheet export and the command-line output all read the same cells. Figures are doubles
// (NaN marks a NULL; money taken to the cent as it is set), dates Julian days, texts QStrings (a null
// QString marks a NULL).
class ReportResult
{
public:
    ReportResult() = default;
    ReportResult(int code, QString title, QList<ReportColumn> columns);

    int code() const { return m_code; }
    QString title() const { return m_title; }

    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return m_rows; }
    const ReportColumn &column(int c) const { return m_columns.at(c); }
    const QList<ReportColumn> &columns() const { return m_columns; }
    int columnIndex(const QString &title) const; // -1 when there is none

    // Presentation facts of the report: hidden columns, columns whose footer sums them, and the
    // column whose footer reads "合计" (-1 for none).
    QList<int> hiddenColumns;
    QList<int> footerSumColumns;
    int footerLabelColumn = 0;
    bool isHidden(int c) const { return hiddenColumns.contains(c); }
    bool hasFooter() const { return !footerSumColumns.isEmpty(); }
    // The footer cell: "合计", the sum (NULLs count 0) or an invalid QVariant.
    QVariant footer(int c) const;
    double footerSum(int c) const;
    // The footer cell as every output writes it: "合计", the sum as its column shows figures, or empty.
    QString footerText(int c) const;

    // The stock value 存货明细表's strip shows when its rows cannot give it: under 移动加权平均 a purchase
    // return leaves stock at the average, not at the amount its row shows. Read with the rows.
    std::optional<double> heldStockValue;

    bool isNull(int row, int c) const;
    QVariant value(int row, int c) const; // QString, double or QDate; invalid for NULL
    QString text(int row, int c) const;   // figures as their kind shows them, dates yyyy-MM-dd, NULL empty
    double number(int row, int c) const;  // NULL and texts that are no number read 0
    QDate date(int row, int c) const;

    // Building rows: set each cell of the new row, then the next appendRow.
    int appendRow();
    void setText(int row, int c, const QString &value);
    void setNumber(int row, int c, double value);
    void setDate(int row, int c, const QDate &value);
    void setNull(int row, int c);
    void setValue(int row, int c, const QVariant &value); // converted to the column's type

    // Reads every row of an executed query, columns by position.
    void readAll(Query &query);

    // Reads the rows of a query that gives figures per key, and adds up the rows whose names
    // (the texts of the columns `names`; NULL reads as the empty name) are equal: one row per distinct
    // names, each figure the sum of its rows to 7 places (NULL when every row's is NULL), an empty name
    // shown as NULL, the rows in pinyin order of the names (as orderByNames puts them). With `counted` the
    // query gives one more column after the report's own: a group is kept only when that column adds up
    // above 0. Every column that is not a name must be a figure.
    // With `namesOfIds` the name columns give ids, and each distinct id is shown as the name it maps
    // to (an id it does not know as the empty name): a name is then looked up once per distinct id
    // instead of joined to every row by the engine.
    using NamesOfIds = QHash<QByteArray, QString>;
    void readGrouped(RowCursor &rows, const QList<int> &names, bool counted, const NamesOfIds *namesOfIds = nullptr);

    // Puts the rows in pinyin order of the texts of `columns`, first column first; a NULL reads as the
    // empty name, which comes first. Rows whose names are all equal keep their order.
    void orderByNames(const QList<int> &columns);

    static double nullNumber() { return std::numeric_limits<double>::quiet_NaN(); }
    // A figure as a column of that kind shows it.
    static QString figureText(ColumnType type, double value);

private:
    money::CentSum moneySum(int c) const;
    // A figure into a figure column, without a QVariant (the grouped reads store a quarter of a million).
    void storeNumber(int row, int c, double value);
    // Room for `rows` more rows in every column.
    void reserveRows(int rows);

    struct Store
    {
        std::vector<double> numbers;
        std::vector<qint64> days;
        std::vector<QString> texts;
    };
    static constexpr qint64 NullDay = std::numeric_limits<qint64>::min();

    int m_code = 0;
    QString m_title;
    QList<ReportColumn> m_columns;
    std::vector<Store> m_store;
    int m_rows = 0;
};

} // namespace reports
} // namespace velmora
