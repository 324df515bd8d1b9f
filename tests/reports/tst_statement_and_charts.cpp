/*
 * Checks the performance statement and the four charts against small hand-built ledgers. Each
 * statement row carries today's date and a Scenario that fills a fresh account set. The test sets
 * today, runs the scenario, takes the statement for that day and keeps only non-zero lines as
 * "caption=this month/last month". Chart rows build the shared business fixture and compare
 * chartLines output. Further tests cover the fixed caption order, a customer whose name holds a
 * quote, and an empty account set.
 */
#include "test_support.h"

#include "report_fixture.h"
#include "report_text.h"

#include "app/clock.h"
#include "app/text_format.h"
#include "reports/charts.h"
#include "reports/performance_statement.h"

#include <QTest>
#include <functional>

using namespace velmora;
using namespace velmora::reports;
using namespace velmora::test;

using Scenario = std::function<void(ReportFixture &)>;
// Registers the std::function type so it can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Scenario)

namespace {

// Passed as the second field of every goods line below.
const QString A = QStringLiteral("TB1");

// The statement as "caption=this month/last month" for every line that is not 0/0.
QStringList nonZeroLines(const ReportResult &r)
{
    QStringList out;
    for (int row = 0; row < r.rowCount(); ++row) {
        // Filters on the numeric cells but prints the text cells, so a line with 0 in one month
        // and a figure in the other is still kept.
        if (r.number(row, 1) != 0 || r.number(row, 2) != 0)
            out << r.text(row, 0) + QLatin1Char('=') + r.text(row, 1) + QLatin1Char('/') + r.text(row, 2);
    }
    return out;
}

} // namespace

class TestStatementAndCharts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { setToday(QDate()); }

    void performanceStatement_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<QStringList>("expected");

        const QDate march(2026, 3, 20);
        // One sales line of 100 at 10 with 400 paid. For example 100 × 10 = 1000, and 1000 − 400 =
        // 600 left owed, which is the 增加债权 and 净债权 of 600.
        const auto sale = [](ReportFixture &f, const QDate &day) {
            f.goodsDocument(2002, QStringLiteral("SU1"), day, QStringLiteral("CB1"), {{QStringLiteral("GB1"), A, 100, 10, 6}}, 400);
        };
        QTest::newRow("sale of 1000, 400 taken") << march << Scenario([=](ReportFixture &f) {
            f.masterData();
            sale(f, QDate(2026, 3, 5));
        }) << QStringList{"销售=400/0", "现金收入=400/0", "净收入=400/0", "增加债权=600/0", "净债权=600/0"};
        // A receipt of 600 brings cash in to 400 + 600 = 1000. The 600 owed is cancelled, so the
        // claim lines are 0 and are dropped.
        QTest::newRow("and a receipt of 600 for goods") << march << Scenario([=](ReportFixture &f) {
            f.masterData();
            sale(f, QDate(2026, 3, 5));
            f.money(2003, QStringLiteral("RC1"), QDate(2026, 3, 6), QStringLiteral("CB1"), QStringLiteral("收入货款"), 600);
        }) << QStringList{"销售=400/0", "收入货款=600/0", "现金收入=1000/0", "净收入=1000/0"};
        // 27 February is last month against 20 March, so the refund of 20 × 10 = 200 appears in
        // the second figure.
        QTest::newRow("purchase return refunded 200, last month") << march << Scenario([](ReportFixture &f) {
            f.masterData();
            f.goodsDocument(9201, QStringLiteral("RT1"), QDate(2026, 2, 27), QStringLiteral("SB1"), {{QStringLiteral("GB1"), A, 20, 10}},
                            200);
        }) << QStringList{"进货退货=0/200", "现金收入=0/200", "净收入=0/200"};
        // A January today compares with December of the previous year, so the 2025-12-31 sale
        // falls in the last-month column.
        QTest::newRow("January takes December of the year before") << QDate(2026, 1, 15) << Scenario([=](ReportFixture &f) {
            f.masterData();
            sale(f, QDate(2025, 12, 31));
        }) << QStringList{"销售=0/400", "现金收入=0/400", "净收入=0/400", "增加债权=0/600", "净债权=0/600"};
        // Cash out is 100 paid for purchases + 80 freight + 30 refunded on the return = 210, shown
        // as 净收入 of −210.
        QTest::newRow("expenses, purchases and a sales return") << march << Scenario([](ReportFixture &f) {
            f.masterData();
            f.money(2004, QStringLiteral("PV1"), QDate(2026, 3, 2), QStringLiteral("SB1"), QStringLiteral("运费"), 80);
            f.goodsDocument(2001, QStringLiteral("RU1"), QDate(2026, 3, 3), QStringLiteral("SB1"), {{QStringLiteral("GB1"), A, 50, 10}},
                            100);
            f.goodsDocument(9202, QStringLiteral("ST1"), QDate(2026, 3, 4), QStringLiteral("CB1"), {{QStringLiteral("GB1"), A, 2, 15, 10}},
                            30);
        }) << QStringList{"进货=100/0", "运费=80/0", "销售退货=30/0", "现金支出=210/0", "净收入=-210/0", "增加债务=320/0", "净债权=-320/0"};
        // Dropping the unique index allows two income types both named 其他收入. Each gets its own
        // statement line, but cash in counts the 50 only once.
        QTest::newRow("two income types of one name both show, totals count once") << march << Scenario([](ReportFixture &f) {
            f.masterData();
            // Twins are kept out by the unique key now; an account set written before it is read
            // the same way.
            f.db().exec(QStringLiteral("drop index ux_basedata_name"));
            f.base(1009, QStringLiteral("IT03"), QStringLiteral("其他收入"));
            f.money(2003, QStringLiteral("RC1"), QDate(2026, 3, 6), QStringLiteral("CB1"), QStringLiteral("其他收入"), 50);
        }) << QStringList{"其他收入=50/0", "其他收入=50/0", "现金收入=50/0", "净收入=50/0", "增加债权=-50/0", "净债权=-50/0"};
    }

    void performanceStatement()
    {
        QFETCH(QDate, today);
        QFETCH(Scenario, scenario);
        QFETCH(QStringList, expected);
        // Must be set before the scenario and the statement run; the statement month comes from
        // velmora::today().
        setToday(today);
        TestAccountSet set;
        ReportFixture f(set.db());
        scenario(f);
        const ReportResult r = runPerformanceStatement(set.db(), velmora::today());
        QCOMPARE(nonZeroLines(r), expected);
    }

    void statementLinesInOrder()
    {
        TestAccountSet set;
        ReportFixture(set.db()).masterData();
        // With master data and no documents, every caption still appears, so the full 17-line
        // order can be checked.
        const ReportResult r = runPerformanceStatement(set.db(), QDate(2026, 3, 1));
        QStringList captions;
        for (int row = 0; row < r.rowCount(); ++row)
            captions << r.text(row, 0);
        QCOMPARE(captions, (QStringList{"销售", "收入货款", "其他收入", "进货退货", "现金收入", "进货", "支付货款", "运费", "房租",
                                        "销售退货", "现金支出", "净收入", "增加债权", "增加债务", "净债权", "库存盘盈", "库存盘亏"}));
        // 净债权 counts as a total line while 增加债权 does not.
        QVERIFY(isPerformanceTotalLine(QStringLiteral("净债权")));
        QVERIFY(!isPerformanceTotalLine(QStringLiteral("增加债权")));
    }

    // Each expected list starts with "title months: axis", then one "series #colour: month=value"
    // line per series.
    void charts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("4001 cash received and paid")
            << 4001
            << QStringList{"月份现金收支图 months: 2025年11月,2025年12月,2026年1月,2026年2月",
                           "现金收入 #008000: 2025年11月=0,2025年12月=200,2026年1月=115,2026年2月=225",
                           "现金支出 #ff0000: 2025年11月=100,2025年12月=880,2026年1月=200,2026年2月=1000"};
        // February has sales and no purchases: it shows, with purchases 0.
        QTest::newRow("4002 every month with purchases or sales")
            << 4002
            << QStringList{"货品进销趋势图 months: 2025年11月,2025年12月,2026年1月,2026年2月",
                           "进货 #008000: 2025年11月=0,2025年12月=800,2026年1月=200,2026年2月=0",
                           "销售 #ff0000: 2025年11月=0,2025年12月=460,2026年1月=2,2026年2月=225"};
        // Both lines sit on one month axis; the customer with one month of sales gets no line.
        QTest::newRow("4003 customers on one month axis")
            << 4003
            << QStringList{"客户销售趋势图 months: 2025-12,2026-1,2026-2", "东方商场 #209fdf: 2025-12=460,2026-1=-75,2026-2=160",
                           "李四超市 #99ca53: 2026-1=52,2026-2=65"};
        QTest::newRow("4004 expenses") << 4004
                                       << QStringList{"费用趋势图 months: 2025年12月,2026年2月",
                                                      "费用支出 #008000: 2025年12月=80,2026年2月=1000"};
    }

    void charts()
    {
        QFETCH(int, code);
        QFETCH(QStringList, expected);
        TestAccountSet set;
        ReportFixture(set.db()).business();
        QCOMPARE(chartLines(runChart(set.db(), code)), expected);
    }

    // Two sales, of 1 × 10 = 10 in January and 2 × 10 = 20 in March. The customer has two months,
    // so it gets a line, and the axis lists only those months, skipping February.
    void customerWithAQuoteIsCharted()
    {
        TestAccountSet set;
        ReportFixture f(set.db());
        f.masterData();
        f.base(1004, QStringLiteral("CB9"), QStringLiteral("O'Brien商店"));
        f.goodsDocument(2002, QStringLiteral("SU1"), QDate(2026, 1, 3), QStringLiteral("CB9"), {{QStringLiteral("GB1"), A, 1, 10, 5}});
        f.goodsDocument(2002, QStringLiteral("SU2"), QDate(2026, 3, 3), QStringLiteral("CB9"), {{QStringLiteral("GB1"), A, 2, 10, 5}});
        QCOMPARE(chartLines(runChart(set.db(), 4003)),
                 (QStringList{"客户销售趋势图 months: 2026-1,2026-3", "O'Brien商店 #209fdf: 2026-1=10,2026-3=20"}));
    }

    // With no documents at all, 4001 still returns both series, but with no months and no points.
    void emptyAccountSetGivesEmptySeries()
    {
        TestAccountSet set;
        const ChartData c = runChart(set.db(), 4001);
        QCOMPARE(c.series.size(), 2);
        QVERIFY(c.months.isEmpty());
        QVERIFY(c.series[0].points.isEmpty());
    }
};

VELMORA_TEST(TestStatementAndCharts)
#include "tst_statement_and_charts.moc"
