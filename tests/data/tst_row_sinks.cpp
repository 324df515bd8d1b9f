/*
 * Tests the RowSinks registry and how a registered RowSink writes a new or modified document's
 * values into a browser grid. MemoryGrid stands in for the grid through the RowSinkGrid interface,
 * holding cells as a list of string lists plus a current-row index. Register returns a reference
 * to the new entry. The data-driven test sets appendRow on that entry, calls NewData, and compares
 * the whole grid and its current row with an expected table. The registry test checks lookup by
 * code, removal of every entry with a code, and that an entry reference still works after other
 * entries are removed.
 */
#include "test_support.h"

#include "data/row_sinks.h"

#include <QTest>

using namespace velmora;

namespace {

// A browser grid in memory: data rows of five columns (column 0 is the fixed column).
class MemoryGrid : public RowSinkGrid
{
public:
    // Rows keep whatever size they were given. current defaults to 0 even for an empty grid, so
    // tests pass -1 explicitly where no row exists.
    explicit MemoryGrid(const QList<QStringList> &rows = {}, int current = 0) : m_rows(rows), m_current(current) {}
    int rowCount() const override { return int(m_rows.size()); }
    // QStringList::value returns an empty string for a column past the row's end, so short rows
    // read as blank cells.
    QString cell(int row, int column) const override { return m_rows.at(row).value(column); }
    void setCell(int row, int column, const QString &text) override
    {
        QStringList &r = m_rows[row];
        // Pads the row with empty strings up to the column before assigning; for example, setting
        // column 4 on a three-cell row first adds two blanks. The row index itself must already be
        // valid.
        while (r.size() <= column)
            r << QString();
        r[column] = text;
    }
    // New rows get five empty cells, the grid's width including the fixed column 0.
    void appendRow() override { m_rows << QStringList(5); }
    int currentRow() const override { return m_current; }
    void setCurrentRow(int row) override { m_current = row; }
    QList<QStringList> rows() const { return m_rows; }

private:
    QList<QStringList> m_rows;
    int m_current;
};

// Converts UTF-8 literals so the Chinese test values compare equal to the grid's QString contents.
QStringList row(std::initializer_list<const char *> cells)
{
    QStringList r;
    for (const char *c : cells)
        r << QString::fromUtf8(c);
    return r;
}

} // namespace

class TestRowSinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the grid before the call, its current row, whether the sink appends, the
    // values sent, and the expected grid and current row. Values start at column 1, next to the
    // fixed column.
    void newData_data()
    {
        QTest::addColumn<QList<QStringList>>("before");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("appendRow");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QList<QStringList>>("after");
        QTest::addColumn<int>("currentAfter");

        const QList<QStringList> twoRows = {row({"", "RU1", "2026-05-01", "甲", "x"}), row({"", "RU2", "2026-05-02", "乙", "y"})};
        // A grid whose only row is blank is filled in place rather than grown.
        QTest::newRow("new document into the blank first row")
            << QList<QStringList>{QStringList(5)} << 0 << true << row({"RU3", "2026-05-03", "丙"})
            << QList<QStringList>{row({"", "RU3", "2026-05-03", "丙", ""})} << 0;
        // Appending after real rows adds a row at the end and moves the current row to it, index
        // 2.
        QTest::newRow("new document as one more row at the bottom")
            << twoRows << 0 << true << row({"RU3", "2026-05-03", "丙"})
            << QList<QStringList>{twoRows[0], twoRows[1], row({"", "RU3", "2026-05-03", "丙", ""})} << 2;
        // Current -1 stands for no row; after the append the new row is 0 and the cells not sent
        // are blank.
        QTest::newRow("grid without rows gets one")
            << QList<QStringList>{} << -1 << true << row({"RU3"}) << QList<QStringList>{row({"", "RU3", "", "", ""})} << 0;
        // Without appendRow the values land on row 1, which is both the current row and the row
        // holding RU2. Column 4 keeps "y" because only three values were sent.
        QTest::newRow("modified document over its own row, later columns untouched")
            << twoRows << 1 << false << row({"RU2", "2026-05-09", "丁"})
            << QList<QStringList>{twoRows[0], row({"", "RU2", "2026-05-09", "丁", "y"})} << 1;
        // A question mark inside a value must not shift later values: 甲?乙 stays in column 3 and 备注
        // lands in column 4.
        QTest::newRow("a value holding a question mark stays in its column")
            << twoRows << 0 << false << row({"RU1", "2026-05-01", "甲?乙", "备注"})
            << QList<QStringList>{row({"", "RU1", "2026-05-01", "甲?乙", "备注"}), twoRows[1]} << 0;
    }
    void newData()
    {
        QFETCH(QList<QStringList>, before);
        QFETCH(int, current);
        QFETCH(bool, appendRow);
        QFETCH(QStringList, values);
        QFETCH(QList<QStringList>, after);
        QFETCH(int, currentAfter);
        MemoryGrid grid(before, current);
        RowSinks sinks;
        RowSink &sink = sinks.Register(2001, &grid);
        // A fresh entry does not append, so the test sets appendRow itself before NewData.
        QCOMPARE(sink.appendRow, false);
        sink.appendRow = appendRow;
        sink.NewData(values);
        QCOMPARE(grid.rows(), after);
        QCOMPARE(grid.currentRow(), currentAfter);
    }

    // Registering the same code and grid twice makes two entries, so Count is 4 and FindByCode
    // returns the first index holding the code.
    void registerFindAndRemoveByCode()
    {
        MemoryGrid purchases;
        MemoryGrid sales;
        MemoryGrid transfers;
        RowSinks sinks;
        sinks.Register(2001, &purchases);
        sinks.Register(2002, &sales);
        sinks.Register(2001, &purchases);
        RowSink &transfer = sinks.Register(2012, &transfers);
        QCOMPARE(sinks.Count(), 4);
        QCOMPARE(sinks.FindByCode(2001), 0);
        QCOMPARE(sinks.FindByCode(2002), 1);
        QCOMPARE(sinks.FindByCode(2012), 3);
        QCOMPARE(sinks.FindByCode(9201), -1);

        // Both entries of the code go; the others keep their order.
        sinks.RemoveByCode(2001);
        QCOMPARE(sinks.Count(), 2);
        QCOMPARE(sinks.Items(0).code, 2002);
        QCOMPARE(sinks.Items(1).code, 2012);
        QCOMPARE(sinks.FindByCode(2001), -1);
        QCOMPARE(sinks.FindByCode(2012), 1);

        // An entry a form holds stays usable while other browsers come and go.
        transfer.appendRow = true;
        // With appendRow set on an empty grid, the values go into a new five-cell row starting at
        // column 1.
        transfer.NewData(row({"DB1", "2026-05-03"}));
        QCOMPARE(transfers.rows(), QList<QStringList>{row({"", "DB1", "2026-05-03", "", ""})});

        sinks.RemoveByCode(2012);
        sinks.RemoveByCode(2002);
        // Once every code is removed the registry is empty, and looking up a removed code still
        // gives -1.
        QCOMPARE(sinks.Count(), 0);
        QCOMPARE(sinks.FindByCode(2002), -1);
    }
};

VELMORA_TEST(TestRowSinks)
#include "tst_row_sinks.moc"
