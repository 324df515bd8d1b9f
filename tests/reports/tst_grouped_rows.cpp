/*
 * Tests ReportResult::readGrouped, which reads a cursor and merges rows whose key columns hold
 * equal names, adding up the figure columns. rowsSql turns each KeyRow into a select of literals
 * joined by union all, so a data row controls exactly what the engine returns. When counted is
 * false the count column k is cut off the query. When it is true, groups whose counts sum to zero
 * are left out. lines prints NULL for null cells, so the expected strings can show them.
 */
#include "test_support.h"

#include "data/row_cursor.h"
#include "reports/report_result.h"

#include <QTest>

using namespace velmora;
using namespace velmora::reports;
using namespace velmora::test;

namespace {

// One row of the query: goods, warehouse (either may be NULL), quantity, amount (NULL when empty) and
// the count column.
struct KeyRow
{
    // A null pointer in any of the four text fields becomes SQL NULL. Figures are given as text,
    // so they reach the SQL exactly as written.
    const char *goods;
    const char *warehouse;
    const char *quantity;
    const char *amount;
    int count;
};

QString textLiteral(const char *text)
{
    // The cast gives a NULL name a text type, matching the quoted names in the other selects.
    return text ? QStringLiteral("'") + QString::fromUtf8(text) + QLatin1Char('\'') : QStringLiteral("cast(null as varchar(20))");
}

QString figureLiteral(const char *figure)
{
    return QStringLiteral("cast(%1 as double precision)").arg(figure ? QString::fromLatin1(figure) : QStringLiteral("null"));
}

QString rowsSql(const QList<KeyRow> &rows)
{
    QStringList selects;
    for (const KeyRow &r : rows) {
        // The four strings are filled in one arg call; the int needs a second call, which replaces
        // the remaining %5.
        selects << QStringLiteral("select %1 as g,%2 as w,%3 as q,%4 as a,%5 as k")
                       .arg(textLiteral(r.goods), textLiteral(r.warehouse), figureLiteral(r.quantity), figureLiteral(r.amount))
                       .arg(r.count);
    }
    return QStringLiteral("select * from (") + selects.join(QStringLiteral(" union all ")) + QStringLiteral(") t");
}

QStringList lines(const ReportResult &r)
{
    QStringList out;
    for (int row = 0; row < r.rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < r.columnCount(); ++c)
            cells << (r.isNull(row, c) ? QStringLiteral("NULL") : r.text(row, c));
        out << cells.join(QStringLiteral(" | "));
    }
    return out;
}

} // namespace

// QTest::addColumn needs the list type registered as a metatype.
Q_DECLARE_METATYPE(QList<KeyRow>)

// Rows per key read from the engine and added up by their names in the program, as the stock lists
// read them.
class TestGroupedRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsOfEqualNamesAddUp_data()
    {
        QTest::addColumn<QList<KeyRow>>("rows");
        QTest::addColumn<bool>("counted");
        QTest::addColumn<QStringList>("expected");

        // Figures are added as doubles: 0.1 + 0.2 shows as 0.3 and 1.1 + 2.2 as 3.3.
        QTest::newRow("two units of one goods in one warehouse are one row")
            << QList<KeyRow>{{"甲", "一号库", "0.1", "1.1", 1}, {"甲", "一号库", "0.2", "2.2", 1}} << false
            << QStringList{"甲 | 一号库 | 0.3 | 3.3"};
        QTest::newRow("a missing and an empty name are one group, shown as NULL")
            << QList<KeyRow>{{nullptr, "一号库", "1", "10", 1}, {"", "一号库", "2", "20", 1}} << false
            << QStringList{"NULL | 一号库 | 3 | 30"};
        // 甲 has only a NULL amount and stays NULL; 乙 adds its NULL and 5 to give 5.
        QTest::newRow("a figure is NULL only when every row's is")
            << QList<KeyRow>{{"甲", "一号库", "1", nullptr, 1}, {"乙", "一号库", "1", nullptr, 1}, {"乙", "一号库", "1", "5", 1}} << false
            << QStringList{"甲 | 一号库 | 1 | NULL", "乙 | 一号库 | 2 | 5"};
        QTest::newRow("pinyin order, Latin before Han, an empty name first")
            << QList<KeyRow>{{"乙", "二号库", "1", "1", 1},
                             {"甲", "二号库", "2", "2", 1},
                             {"Z笔", "一号库", "3", "3", 1},
                             {"甲", "一号库", "4", "4", 1},
                             {"", "二号库", "5", "5", 1}}
            << false
            << QStringList{"NULL | 二号库 | 5 | 5", "Z笔 | 一号库 | 3 | 3", "甲 | 二号库 | 2 | 2", "甲 | 一号库 | 4 | 4",
                           "乙 | 二号库 | 1 | 1"};
        // 甲's counts give 1 + (-1) = 0, so it is dropped; 乙 counts 1 and is kept even though its
        // figures are zero.
        QTest::newRow("counted: a group whose count adds up to 0 is left out")
            << QList<KeyRow>{{"甲", "一号库", "5", "50", 1}, {"甲", "一号库", "-5", "-50", -1}, {"乙", "一号库", "0", "0", 1}} << true
            << QStringList{"乙 | 一号库 | 0 | 0"};
        // A single row whose count is 0 leaves no group at all.
        QTest::newRow("no rows") << QList<KeyRow>{{"甲", "一号库", "1", "1", 0}} << true << QStringList{};
    }
    void rowsOfEqualNamesAddUp()
    {
        QFETCH(QList<KeyRow>, rows);
        QFETCH(bool, counted);
        QFETCH(QStringList, expected);
        TestAccountSet set;
        // The four report columns line up with g, w, q and a; in counted mode the cursor has k as
        // a fifth column.
        ReportResult result(3005, QStringLiteral("存货查询"),
                            {{QStringLiteral("品名"), ColumnType::Text},
                             {QStringLiteral("货位"), ColumnType::Text},
                             {QStringLiteral("存货数量"), ColumnType::Quantity},
                             {QStringLiteral("存货金额"), ColumnType::Number}});
        QString sql = rowsSql(rows);
        if (!counted)
            sql = QStringLiteral("select g,w,q,a from (") + sql + QStringLiteral(") u");
        RowCursor cursor(set.db(), sql);
        // Goods and warehouse, columns 0 and 1, form the key.
        result.readGrouped(cursor, {0, 1}, counted);
        QCOMPARE(lines(result), expected);
    }

    // A query whose columns do not match the report's, or a name column holding figures, is refused.
    void mismatchedQueryIsRefused()
    {
        TestAccountSet set;
        ReportResult result(3005, QStringLiteral("存货查询"),
                            {{QStringLiteral("品名"), ColumnType::Text}, {QStringLiteral("说明"), ColumnType::Text}});
        // The query has three columns for a two-column report without counting, so the shapes
        // differ.
        RowCursor threeColumns(set.db(), QStringLiteral("select 'a' as g,'b' as w,1 as k"));
        QVERIFY_THROWS_EXCEPTION(DbError, result.readGrouped(threeColumns, {0}, false));
        RowCursor textFigure(set.db(), QStringLiteral("select 'a' as g,'b' as w"));
        QVERIFY_THROWS_EXCEPTION(DbError, result.readGrouped(textFigure, {0}, false));
        // Neither refused read leaves rows behind in the result.
        QCOMPARE(result.rowCount(), 0);
    }
};

VELMORA_TEST(TestGroupedRows)
#include "tst_grouped_rows.moc"
