#include "document_fixture.h"

#include "../reports/report_text.h"

#include "data/costing.h"
#include "data/recosting.h"
#include "data/stock_summary.h"
#include "maintenance/costing_switch.h"
#include "reports/report_runner.h"
#include "reports/stock_value_check.h"

#include <QFileInfo>

using namespace velmora;
using namespace velmora::reports;
using namespace velmora::test;

namespace {

Document dated(Document d, int day)
{
    d.date = QDate(2026, 3, day);
    return d;
}

Document buy(const QString &q, const QString &p, int day)
{
    return dated(newDocument(2001, QStringLiteral("华丰公司"), {goodsLine(QStringLiteral("茶杯"), q, p, QStringLiteral("甲仓"))}), day);
}

Document sell(const QString &q, const QString &p, int day)
{
    return dated(newDocument(2002, QStringLiteral("东方商场"), {goodsLine(QStringLiteral("茶杯"), q, p, QStringLiteral("甲仓"))}), day);
}

QStringList ranking(Database &db)
{
    ReportConditions c;
    c.from = QDate(2026, 3, 1);
    c.to = QDate(2026, 3, 31);
    return resultLines(runReportQuery(db, 3006, c));
}

QStringList onHand(Database &db)
{
    return resultLines(runReportQuery(db, 3003, ReportConditions()));
}

double saleCost(DocumentSet &set, const QString &id)
{
    return set.scalar(QStringLiteral("select cost from t_inoutd where id='%1'").arg(id)).toDouble();
}

// The shop's case: 茶杯 bought 10 at 5, then 10 at 7.
void buyTenAtFiveAndTenAtSeven(DocumentSet &set)
{
    Document b1 = buy(QStringLiteral("10"), QStringLiteral("5"), 1);
    Document b2 = buy(QStringLiteral("10"), QStringLiteral("7"), 2);
    set.saveOk(b1);
    set.saveOk(b2);
}

// …and all 20 sold at 9 on day 5, costed as a form costs it; the sale's number.
QString sellTwentyAtNine(DocumentSet &set)
{
    Document s1 = sell(QStringLiteral("20"), QStringLiteral("9"), 5);
    fillCostPrices(set.session(), s1);
    return set.saveOk(s1);
}

} // namespace

// 移动加权平均 as the account set's costing method: the sale costs, their re-costing on back-dated
// changes, and switching both ways.
class TestMovingAverage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buyTwiceSellAll()
    {
        DocumentSet set;
        QCOMPARE(costingMethod(set.db()), CostingMethod::LastPrice);
        const CostingSwitchResult switched = switchCostingMethod(set.session(), CostingMethod::MovingAverage);
        QVERIFY2(switched.ok, qPrintable(switched.message));
        QVERIFY(QFileInfo(switched.copyPath).size() > 0);
        QCOMPARE(costingMethod(set.db()), CostingMethod::MovingAverage);

        buyTenAtFiveAndTenAtSeven(set);
        const QString sale = sellTwentyAtNine(set);
        QCOMPARE(saleCost(set, sale), 6.0);
        QCOMPARE(onHand(set.db()), (QStringList{"品名 | 存货数量 | 存货金额", "茶杯 | 0 | 0", "footer: 合计 | 0 | 0"}));
        QCOMPARE(ranking(set.db()), (QStringList{"品名 | 销售数量 | 销售金额 | 销售成本 | 销售毛利 | 毛利率%",
                                                 "茶杯 | 20 | 180 | 120 | 60 | 33", "footer: 合计 | 20 | 180 | 120 | 60 | "}));
        QCOMPARE(set.stockUnitValue(QStringLiteral("甲仓"), QStringLiteral("茶杯")), 6.0);

        // A purchase dated before the sale, saved after it: the sale's cost follows.
        Document early = buy(QStringLiteral("10"), QStringLiteral("4"), 3);
        const QString earlyId = set.saveOk(early);
        QCOMPARE(saleCost(set, sale), 5.333333);
        QCOMPARE(onHand(set.db()), (QStringList{"品名 | 存货数量 | 存货金额", "茶杯 | 10 | 53.33334", "footer: 合计 | 10 | 53.33334"}));
        QCOMPARE(set.stockUnitValue(QStringLiteral("甲仓"), QStringLiteral("茶杯")), 5.333333);
        QCOMPARE(costingMismatches(set.db()), QStringList());
        QCOMPARE(stockValueMismatches(set.db()), QStringList());

        // Changed to 20 units, then deleted: the sale is re-costed each time.
        Document changed = loadDocument(set.session(), 2001, earlyId);
        changed.lines[0].quantity = QStringLiteral("20");
        QVERIFY(set.save(changed, 2).ok);
        QCOMPARE(saleCost(set, sale), 5.0);
        deleteDocuments(set.session(), 2001, {earlyId});
        QCOMPARE(saleCost(set, sale), 6.0);
        QCOMPARE(onHand(set.db()).at(1), QStringLiteral("茶杯 | 0 | 0"));
        QCOMPARE(costingMismatches(set.db()), QStringList());

        // Back to 最近进价: the sale takes the unit value of the latest purchase before it.
        const CostingSwitchResult back = switchCostingMethod(set.session(), CostingMethod::LastPrice);
        QVERIFY2(back.ok, qPrintable(back.message));
        QCOMPARE(back.changedLines, 3); // the sale, and the two purchases' stored costs back to 0
        QCOMPARE(saleCost(set, sale), 7.0);
        QCOMPARE(onHand(set.db()).at(1), QStringLiteral("茶杯 | 0 | -20"));
        QCOMPARE(ranking(set.db()).at(1), QStringLiteral("茶杯 | 20 | 180 | 140 | 40 | 22"));
        QCOMPARE(costingMismatches(set.db()), QStringList()); // not checked under 最近进价
    }

    // Switching an account set with documents re-costs all of them; the check finds a cost changed by
    // hand afterwards, and stock left with a value at quantity 0.
    void switchRecostsEverythingAndCheckFindsStrayCosts()
    {
        DocumentSet set;
        buyTenAtFiveAndTenAtSeven(set);
        const QString sale = sellTwentyAtNine(set);
        QCOMPARE(saleCost(set, sale), 7.0);
        QCOMPARE(onHand(set.db()).at(1), QStringLiteral("茶杯 | 0 | -20"));

        int reported = 0;
        const CostingSwitchResult r = switchCostingMethod(set.session(), CostingMethod::MovingAverage, [&](int done, int total) {
            reported = done;
            QCOMPARE(total, 1);
        });
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(reported, 1);
        QCOMPARE(saleCost(set, sale), 6.0);
        QCOMPARE(onHand(set.db()).at(1), QStringLiteral("茶杯 | 0 | 0"));
        QCOMPARE(costingMismatches(set.db()), QStringList());

        set.db().exec(QStringLiteral("update t_inoutd set cost=6.5 where id='%1'").arg(sale));
        const QStringList found = costingMismatches(set.db());
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0), QStringLiteral("单据“%1”中货品“茶杯”的成本为 6.5，按移动加权平均应为 6").arg(sale));
        QCOMPARE(found.at(1), QStringLiteral("货品“茶杯”的存货数量为 0，存货金额却为 -10"));

        // Asking for the method already set changes nothing and takes no copy.
        const CostingSwitchResult same = switchCostingMethod(set.session(), CostingMethod::MovingAverage);
        QVERIFY(same.ok);
        QCOMPARE(same.message, QStringLiteral("成本计算方法已经是“移动加权平均”"));
    }

    // A transfer moves quantity and value at the average; 3005 splits the value 3003 shows.
    void transferAtTheAverage()
    {
        DocumentSet set;
        QVERIFY(switchCostingMethod(set.session(), CostingMethod::MovingAverage).ok);
        buyTenAtFiveAndTenAtSeven(set);
        Document move = dated(newDocument(2012, QString(),
                                          {transferLine(QStringLiteral("茶杯"), QStringLiteral("5"),
                                                        transferUnitPriceFor(set.session(), QStringLiteral("甲仓"), QStringLiteral("茶杯")),
                                                        QStringLiteral("甲仓"), QStringLiteral("乙仓"))}),
                              3);
        const QString id = set.saveOk(move);
        QCOMPARE(set.scalar(QStringLiteral("select cost from t_inoutd where id='%1'").arg(id)).toDouble(), 6.0);
        QCOMPARE(resultLines(runReportQuery(set.db(), 3005, ReportConditions())),
                 (QStringList{"品名 | 货位 | 存货数量 | 存货金额", "茶杯 | 甲仓 | 15 | 90", "茶杯 | 乙仓 | 5 | 30",
                              "footer: 合计 |  | 20 | 120"}));
        QCOMPARE(stockValueMismatches(set.db()), QStringList());
        QCOMPARE(costingMismatches(set.db()), QStringList());
    }

    // A back-dated purchase before many later lines of the goods, in two warehouses: every later line
    // gets the new average in the save's own transaction, the stock summary follows the changed costs
    // (which fire no trigger of their own), and the deletion brings everything back.
    void backDatedPurchaseRecostsEveryLaterLine_data()
    {
        QTest::addColumn<int>("later");
        QTest::newRow("one later sale") << 1;
        QTest::newRow("more later sales than one write takes") << 450;
    }
    void backDatedPurchaseRecostsEveryLaterLine()
    {
        QFETCH(int, later);
        DocumentSet set;
        QVERIFY(switchCostingMethod(set.session(), CostingMethod::MovingAverage).ok);
        Document first = buy(QStringLiteral("1000"), QStringLiteral("5"), 1);
        set.saveOk(first);
        const QString goods = set.idOf(1005, QStringLiteral("茶杯"));
        const QString warehouse = set.idOf(1007, QStringLiteral("甲仓"));
        {
            // One-unit sales on the 10th, written directly (as many clerks would have saved them), costed once.
            Transaction t(set.db());
            for (int i = 0; i < later; ++i) {
                const QString id = QStringLiteral("LATER%1").arg(i, 4, 10, QLatin1Char('0'));
                appendRow(
                    set.db(), QStringLiteral("t_inout"),
                    {{QStringLiteral("billtype"), 2002}, {QStringLiteral("id"), id}, {QStringLiteral("makedate"), QDate(2026, 3, 10)}});
                appendRow(set.db(), QStringLiteral("t_inoutd"),
                          {{QStringLiteral("id"), id},
                           {QStringLiteral("name"), goods},
                           {QStringLiteral("storage"), warehouse},
                           {QStringLiteral("num"), 1.0},
                           {QStringLiteral("unitprice"), 9.0},
                           {QStringLiteral("price"), 9.0},
                           {QStringLiteral("cost"), 0.0}});
            }
            recostGoods(set.db(), CostingMethod::MovingAverage, {goods});
            t.commit();
        }
        Document move = dated(newDocument(2012, QString(),
                                          {transferLine(QStringLiteral("茶杯"), QStringLiteral("10"), QStringLiteral("5"),
                                                        QStringLiteral("甲仓"), QStringLiteral("乙仓"))}),
                              11);
        const QString moveId = set.saveOk(move);

        const auto laterCosts = [&]() -> QString {
            return set.scalar(QStringLiteral("select min(cost) from t_inoutd where id like 'LATER%'")).toString() + QLatin1Char('/')
                   + set.scalar(QStringLiteral("select max(cost) from t_inoutd where id like 'LATER%'")).toString();
        };
        // What 3005 shows when every later line left at `average`.
        const auto byWarehouse = [&](double bought, double average) {
            const double left = bought - later - 10;
            const QString n = QString::number(left), v = QString::number(left * average), moved = QString::number(10 * average);
            return QStringList{
                QStringLiteral("品名 | 货位 | 存货数量 | 存货金额"), QStringLiteral("茶杯 | 甲仓 | %1 | %2").arg(n, v),
                QStringLiteral("茶杯 | 乙仓 | 10 | %1").arg(moved),
                QStringLiteral("footer: 合计 |  | %1 | %2").arg(QString::number(left + 10), QString::number((left + 10) * average))};
        };
        QCOMPARE(laterCosts(), QStringLiteral("5/5"));
        QCOMPARE(resultLines(runReportQuery(set.db(), 3005, ReportConditions())), byWarehouse(1000, 5));

        Document early = buy(QStringLiteral("1000"), QStringLiteral("7"), 2);
        const QString earlyId = set.saveOk(early);
        QCOMPARE(laterCosts(), QStringLiteral("6/6"));
        QCOMPARE(set.scalar(QStringLiteral("select cost from t_inoutd where id='%1'").arg(moveId)).toDouble(), 6.0);
        QCOMPARE(resultLines(runReportQuery(set.db(), 3005, ReportConditions())), byWarehouse(2000, 6));
        QCOMPARE(stockSummaryMismatches(set.db()), QStringList());
        QCOMPARE(costingMismatches(set.db()), QStringList());

        deleteDocuments(set.session(), 2001, {earlyId});
        QCOMPARE(laterCosts(), QStringLiteral("5/5"));
        QCOMPARE(resultLines(runReportQuery(set.db(), 3005, ReportConditions())), byWarehouse(1000, 5));
        QCOMPARE(stockSummaryMismatches(set.db()), QStringList());
        QCOMPARE(costingMismatches(set.db()), QStringList());
    }
};

VELMORA_TEST(TestMovingAverage)
#include "tst_moving_average.moc"
