#include "document_fixture.h"

#include "../reports/report_text.h"

#include "data/account_params.h"
#include "data/costing.h"
#include "data/schema_upgrade.h"
#include "data/stock_summary.h"
#include "maintenance/costing_switch.h"
#include "reports/report_runner.h"
#include "reports/stock_value_check.h"

#include <functional>

using namespace velmora;
using namespace velmora::reports;
using namespace velmora::test;

using Typo = std::function<void(Document &)>;
Q_DECLARE_METATYPE(Typo)

namespace {

ReportConditions march()
{
    ReportConditions c;
    c.from = QDate(2026, 3, 1);
    c.to = QDate(2026, 3, 31);
    return c;
}

// Buy 10 茶杯 at 5 into 甲仓, sell 4 at 9 from 甲仓, move 2 from 甲仓 to 乙仓 at the unit value the form
// offers. Returns the transfer's number.
QString teaCups(DocumentSet &set)
{
    Document buy = newDocument(2001, QStringLiteral("华丰公司"),
                               {goodsLine(QStringLiteral("茶杯"), QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("甲仓"))});
    set.saveOk(buy);
    Document sell = newDocument(2002, QStringLiteral("东方商场"),
                                {goodsLine(QStringLiteral("茶杯"), QStringLiteral("4"), QStringLiteral("9"), QStringLiteral("甲仓"))});
    fillCostPrices(set.session(), sell);
    set.saveOk(sell);
    const QString price = transferUnitPriceFor(set.session(), QStringLiteral("甲仓"), QStringLiteral("茶杯"));
    Document move =
        newDocument(2012, QString(),
                    {transferLine(QStringLiteral("茶杯"), QStringLiteral("2"), price, QStringLiteral("甲仓"), QStringLiteral("乙仓"))});
    return set.saveOk(move);
}

const QStringList teaCupsByWarehouse{"品名 | 货位 | 存货数量 | 存货金额", "茶杯 | 甲仓 | 4 | 20", "茶杯 | 乙仓 | 2 | 10",
                                     "footer: 合计 |  | 6 | 30"};
const QStringList teaCupsInOut{"仓库 | 品名 | 单位 | 期初数量 | 期初金额 | 进货数量 | 进货金额 | 销售数量 | 销售金额 | 盘盈数量 | 盘盈金额 "
                               "| 盘亏数量 | 盘亏金额 | 期末数量 | 期末金额",
                               "甲仓 | 茶杯 | 个 | 0 | 0 | 8 | 40 | 4 | 36 | 0 | 0 | 0 | 0 | 4 | 20",
                               "乙仓 | 茶杯 | 个 | 0 | 0 | 2 | 10 | 0 | 0 | 0 | 0 | 0 | 0 | 2 | 10",
                               "footer: 合计 |  |  | 0 | 0 | 10 | 50 | 4 | 36 | 0 | 0 | 0 | 0 | 6 | 30"};

} // namespace

// Stock values follow the goods: transfers store the value they move, the stock reports agree with
// each other, and names typed but not used by the saved document never become master data.
class TestStockValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void transferMovesItsValue()
    {
        DocumentSet set;
        const QString move = teaCups(set);
        QCOMPARE(set.scalar(QStringLiteral("select cost from t_inoutd where id='%1'").arg(move)).toDouble(), 5.0);
        QCOMPARE(resultLines(runReportQuery(set.db(), 3005, ReportConditions())), teaCupsByWarehouse);
        QCOMPARE(resultLines(runReportQuery(set.db(), 3004, ReportConditions())), teaCupsByWarehouse);
        QCOMPARE(resultLines(runReportQuery(set.db(), 3003, ReportConditions())),
                 (QStringList{"品名 | 存货数量 | 存货金额", "茶杯 | 6 | 30", "footer: 合计 | 6 | 30"}));
        QCOMPARE(resultLines(runReportQuery(set.db(), 3009, march())), teaCupsInOut);
        ReportConditions one;
        one.goods = QStringLiteral("茶杯");
        const StockDetailStrip strip = stockDetailStrip(runReportQuery(set.db(), 3012, one), one.goods);
        QCOMPARE(strip.quantity, 6.0);
        QCOMPARE(strip.value, 30.0);
        QCOMPARE(stockValueMismatches(set.db()), QStringList());

        // Re-saved with another quantity and price: the stored cost follows the line.
        Document changed = loadDocument(set.session(), 2012, move);
        changed.lines[0].quantity = QStringLiteral("3");
        changed.lines[0].unitPrice = QStringLiteral("5.5");
        QVERIFY(set.save(changed, 2).ok);
        QCOMPARE(set.scalar(QStringLiteral("select cost from t_inoutd where id='%1'").arg(move)).toDouble(), 5.5);
        QCOMPARE(resultLines(runReportQuery(set.db(), 3005, ReportConditions())),
                 (QStringList{"品名 | 货位 | 存货数量 | 存货金额", "茶杯 | 甲仓 | 3 | 13.5", "茶杯 | 乙仓 | 3 | 16.5",
                              "footer: 合计 |  | 6 | 30"}));
        QCOMPARE(stockValueMismatches(set.db()), QStringList());
    }

    // 存货明细表's strip tells what is left of the goods, the figure 存货一览表 shows for it. Under
    // 移动加权平均 a purchase return leaves at the average, not at the amount its row shows, so the rows'
    // sums alone would be off by (return price - average) x returned quantity.
    void stockDetailStripAgreesWithStockOnHand_data()
    {
        QTest::addColumn<bool>("averaging");
        QTest::addColumn<bool>("sellAfterwards");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("value");
        // Bought 10 at 5 and 10 at 7, 5 returned at 8: under 最近进价 every line is valued at its price.
        QTest::newRow("last price, return at its price") << false << false << 15.0 << 80.0;
        QTest::newRow("moving average, return above the average") << true << false << 15.0 << 90.0;
        QTest::newRow("moving average, sale after the return") << true << true << 10.0 << 60.0;
    }
    void stockDetailStripAgreesWithStockOnHand()
    {
        QFETCH(bool, averaging);
        QFETCH(bool, sellAfterwards);
        DocumentSet set;
        if (averaging)
            QVERIFY(switchCostingMethod(set.session(), CostingMethod::MovingAverage).ok);
        const QString cups = QStringLiteral("茶杯"), depot = QStringLiteral("甲仓");
        for (const auto &[code, quantity, price] :
             QList<std::tuple<int, QString, QString>>{{2001, QStringLiteral("10"), QStringLiteral("5")},
                                                      {2001, QStringLiteral("10"), QStringLiteral("7")},
                                                      {9201, QStringLiteral("5"), QStringLiteral("8")}}) {
            Document d = newDocument(code, QStringLiteral("华丰公司"), {goodsLine(cups, quantity, price, depot)});
            QVERIFY(!set.saveOk(d).isEmpty());
        }
        if (sellAfterwards) {
            Document sale =
                newDocument(2002, QStringLiteral("东方商场"), {goodsLine(cups, QStringLiteral("5"), QStringLiteral("9"), depot)});
            fillCostPrices(set.session(), sale);
            QVERIFY(!set.saveOk(sale).isEmpty());
        }
        ReportConditions one;
        one.goods = cups;
        const StockDetailStrip strip = stockDetailStrip(runReportQuery(set.db(), 3012, one), cups);
        QFETCH(double, quantity);
        QFETCH(double, value);
        QCOMPARE(strip.quantity, quantity);
        QCOMPARE(strip.value, value);
        const ReportResult onHand = runReportQuery(set.db(), 3003, ReportConditions());
        QCOMPARE(onHand.number(0, onHand.columnIndex(QStringLiteral("存货金额"))), value);
        QCOMPARE(stockDetailStrip(runReportQuery(set.db(), 3012, ReportConditions()), QString()).value, value);
    }

    // An account set written before transfers stored their cost reports the same after its upgrade,
    // which runs once: a transfer stored later with cost 0 is left as it is.
    void upgradeGivesOldTransfersTheirCostOnce()
    {
        DocumentSet set;
        const QString move = teaCups(set);
        // The old set: transfers without cost, its summary summing those lines.
        set.db().exec(QStringLiteral("update t_inoutd set cost=0 where id='%1'").arg(move));
        rebuildStockSummary(set.db());
        set.db().exec(QStringLiteral("delete from t_param where name in ('upgrade.version','upgrade.transfer-cost')"));
        QCOMPARE(resultLines(runReportQuery(set.db(), 3005, ReportConditions())).at(2), QStringLiteral("茶杯 | 乙仓 | 2 | 0"));

        QCOMPARE(upgradeAccountSet(set.db()), QStringList{QStringLiteral("transfer-cost")});
        QCOMPARE(resultLines(runReportQuery(set.db(), 3005, ReportConditions())), teaCupsByWarehouse);
        QCOMPARE(resultLines(runReportQuery(set.db(), 3009, march())), teaCupsInOut);
        QCOMPARE(stockValueMismatches(set.db()), QStringList());

        set.db().exec(QStringLiteral("update t_inoutd set cost=0 where id='%1'").arg(move));
        QCOMPARE(upgradeAccountSet(set.db()), QStringList());
        QCOMPARE(set.scalar(QStringLiteral("select cost from t_inoutd where id='%1'").arg(move)).toDouble(), 0.0);
    }

    // A new account set needs no correction of old data.
    void newAccountSetRecordsTheUpgrades()
    {
        DocumentSet set;
        QCOMPARE(accountParam(set.db(), QStringLiteral("upgrade.transfer-cost")), QStringLiteral("1"));
        QCOMPARE(upgradeAccountSet(set.db()), QStringList());
    }

    // The check reads the stock reports themselves: a summary that splits a value wrongly is reported.
    void checkFindsReportsThatDisagree()
    {
        DocumentSet set;
        teaCups(set);
        set.db().exec(QStringLiteral("update t_stocksum set tstockvalue=tstockvalue+1 where storage='%1'")
                          .arg(set.idOf(1007, QStringLiteral("乙仓"))));
        const QStringList found = stockValueMismatches(set.db());
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0), QStringLiteral("存货查询(按货位)中货品“茶杯”各货位的存货金额合计为 31，存货一览表为 30"));
        QCOMPARE(found.at(1), QStringLiteral("货品进销一览表的期末金额合计为 31，存货一览表的存货金额合计为 30"));
    }

    void onlyNamesTheSavedDocumentUsesBecomeMasterData_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("billtype");
        QTest::addColumn<QString>("typo");
        QTest::addColumn<Typo>("typed");
        QTest::newRow("purchase bill, supplier")
            << 2001 << 1001 << QStringLiteral("华丰工司") << Typo([](Document &d) { d.partner = QStringLiteral("华丰工司"); });
        QTest::newRow("sales bill, unit") << 2002 << 1006 << QStringLiteral("各")
                                          << Typo([](Document &d) { d.lines[0].unit = QStringLiteral("各"); });
        QTest::newRow("transfer, entering warehouse")
            << 2012 << 1007 << QStringLiteral("乙舱") << Typo([](Document &d) { d.lines[0].warehouseTo = QStringLiteral("乙舱"); });
        QTest::newRow("opening stock, goods") << 8002 << 1005 << QStringLiteral("茶悲")
                                              << Typo([](Document &d) { d.lines[0].goods = QStringLiteral("茶悲"); });
        QTest::newRow("receipt, income type") << 2003 << 1009 << QStringLiteral("利习")
                                              << Typo([](Document &d) { d.type = QStringLiteral("利习"); });
        QTest::newRow("payment, handler") << 2004 << 1008 << QStringLiteral("张山")
                                          << Typo([](Document &d) { d.handler = QStringLiteral("张山"); });
        QTest::newRow("opening receivable, customer")
            << 8003 << 1004 << QStringLiteral("东方商厂") << Typo([](Document &d) { d.partner = QStringLiteral("东方商厂"); });
        // A document typed and given up, then another saved in the same form.
        QTest::newRow("abandoned document") << 2001 << 1005 << QStringLiteral("放弃的货") << Typo([](Document &d) {
            d.partner = QStringLiteral("放弃的供应商");
            d.lines = {goodsLine(QStringLiteral("放弃的货"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("放弃的库"))};
        });
    }
    void onlyNamesTheSavedDocumentUsesBecomeMasterData()
    {
        QFETCH(int, code);
        QFETCH(int, billtype);
        QFETCH(QString, typo);
        QFETCH(Typo, typed);
        DocumentSet set;
        Document d = newDocument(code);
        if (code == 2001 || code == 2004)
            d.partner = QStringLiteral("华丰公司");
        else if (code == 2002 || code == 2003 || code == 8003)
            d.partner = QStringLiteral("东方商场");
        if (code == 2003)
            d.type = QStringLiteral("利息");
        else if (code == 2004)
            d.type = QStringLiteral("运费");
        if (code == 2001 || code == 2002 || code == 8002)
            d.lines = {goodsLine(QStringLiteral("茶杯"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("甲仓"))};
        else if (code == 2012)
            d.lines = {transferLine(QStringLiteral("茶杯"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("甲仓"),
                                    QStringLiteral("乙仓"))};
        else
            d.amount = QStringLiteral("10");

        // The clerk types the wrong name and leaves the cell (the list takes it as new), then corrects it.
        Document wrong = d;
        typed(wrong);
        LookupLists &lists = set.session().lists();
        addNewNames(lists, wrong);
        LookupList *list = lists.byBilltype(billtype);
        QVERIFY(list->IndexOfName(typo) >= 0);
        QVERIFY(!set.saveOk(d).isEmpty());

        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("name='%1'").arg(typo)), 0);
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1008 and name='张三'")), 1);
        if (!d.partner.isEmpty())
            QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("name='%1'").arg(d.partner)), 1);
        for (const DocumentLine &l : d.lines) {
            QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1005 and name='%1'").arg(l.goods)), 1);
            QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1007 and name='%1'").arg(l.warehouse)), 1);
        }
        // Still offered while the form is open, pending and without a number; a later document of the
        // same form may still use it.
        const int i = list->IndexOfName(typo);
        QVERIFY(i >= 0);
        QVERIFY(!list->Items(i).saved);
        QCOMPARE(list->Items(i).id, QString());
        discardPendingNames(lists, code);
        QCOMPARE(list->IndexOfName(typo), -1);
        QCOMPARE(list->pendingCount(), 0);
        // The saved names stay.
        QVERIFY(lists.handlers.IndexOfName(QStringLiteral("张三")) >= 0);
    }

    // A left-out name used by the next document of the same form is written then.
    void leftOutNameUsedLaterIsWrittenThen()
    {
        DocumentSet set;
        LookupLists &lists = set.session().lists();
        Document first = newDocument(2001, QStringLiteral("华丰公司"),
                                     {goodsLine(QStringLiteral("茶杯"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("甲仓"))});
        Document typed = first;
        typed.lines[0].goods = QStringLiteral("茶壶");
        addNewNames(lists, typed);
        QVERIFY(!set.saveOk(first).isEmpty());
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("name='茶壶'")), 0);

        Document second =
            newDocument(2001, QStringLiteral("华丰公司"),
                        {goodsLine(QStringLiteral("茶壶"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("甲仓"))});
        QVERIFY(!set.saveOk(second).isEmpty());
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1005 and name='茶壶'")), 1);
        QCOMPARE(lists.goods.pendingCount(), 0);
        const int i = lists.goods.IndexOfName(QStringLiteral("茶壶"));
        QCOMPARE(lists.goods.Items(i).id, set.idOf(1005, QStringLiteral("茶壶")));
    }
};

VELMORA_TEST(TestStockValues)
#include "tst_stock_values.moc"
