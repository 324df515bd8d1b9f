#include "document_fixture.h"

#include "../reports/report_text.h"

#include "data/costing.h"
#include "data/stock_summary.h"
#include "documents/browser.h"
#include "documents/document_import.h"
#include "documents/integrity.h"
#include "maintenance/costing_switch.h"
#include "reports/performance_statement.h"
#include "reports/print_catalogue.h"
#include "reports/report_runner.h"
#include "reports/stock_value_check.h"

using namespace velmora;
using namespace velmora::reports;
using namespace velmora::test;

namespace {

Document dated(Document d, int day)
{
    d.date = QDate(2026, 3, day);
    return d;
}

Document adjustment(const QString &quantity, int day, const QString &reason = QStringLiteral("报损"))
{
    DocumentLine l;
    l.goods = QStringLiteral("茶杯");
    l.unit = QStringLiteral("个");
    l.quantity = quantity;
    Document d = dated(newDocument(2013, QString(), {l}), day);
    d.warehouse = QStringLiteral("甲仓");
    d.reason = reason;
    return d;
}

double lineCost(DocumentSet &set, const QString &id)
{
    return set.scalar(QStringLiteral("select cost from t_inoutd where id='%1'").arg(id)).toDouble();
}

// 茶杯 in 甲仓: 10 bought at 5 on the 1st, 10 at 7 on the 2nd, 5 sold on the 3rd (costed as the form
// costs it). Returns the sale's number.
QString buyTwiceAndSell(DocumentSet &set)
{
    for (const auto &[q, p, day] : {std::tuple{"10", "5", 1}, std::tuple{"10", "7", 2}}) {
        Document b = dated(newDocument(2001, QStringLiteral("华丰公司"),
                                       {goodsLine(QStringLiteral("茶杯"), QLatin1String(q), QLatin1String(p), QStringLiteral("甲仓"))}),
                           day);
        set.saveOk(b);
    }
    Document s =
        dated(newDocument(2002, QStringLiteral("东方商场"), {goodsLine(QStringLiteral("茶杯"), "5", "9", QStringLiteral("甲仓"))}), 3);
    fillCostPrices(set.session(), s);
    return set.saveOk(s);
}

} // namespace

// 库存调整单 (2013): gains and losses of one warehouse, moving stock and its value at cost without any
// money row, under both costing methods.
class TestStockAdjustments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Under 最近进价 an adjustment is booked at the goods' unit value when it is saved; under 移动加权平均
    // at the average at its place in the sequence, a gain leaving the average as it is. A back-dated
    // adjustment re-costs the later sale; a deleted one gives everything back.
    void costing_data()
    {
        QTest::addColumn<bool>("averaging");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<int>("day");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<double>("adjustmentCost");
        QTest::addColumn<double>("saleCost");
        QTest::addColumn<QString>("onHand");
        QTest::addColumn<double>("unitValue");

        // After the sale: 最近进价 15 left worth 120 − 5 × 7 = 85; 移动加权平均 15 worth 90 at 6.
        QTest::newRow("最近进价 loss") << false << "-3" << 5 << false << 7.0 << 7.0 << "茶杯 | 12 | 64" << 7.0;
        QTest::newRow("最近进价 gain") << false << "2" << 5 << false << 7.0 << 7.0 << "茶杯 | 17 | 99" << 7.0;
        QTest::newRow("最近进价 back-dated loss") << false << "-4" << 1 << false << 7.0 << 7.0 << "茶杯 | 11 | 57" << 7.0;
        QTest::newRow("最近进价 deleted") << false << "-4" << 1 << true << -1.0 << 7.0 << "茶杯 | 15 | 85" << 7.0;
        QTest::newRow("移动加权平均 loss") << true << "-3" << 5 << false << 6.0 << 6.0 << "茶杯 | 12 | 72" << 6.0;
        QTest::newRow("移动加权平均 gain") << true << "2" << 5 << false << 6.0 << 6.0 << "茶杯 | 17 | 102" << 6.0;
        // 10 at 5, 4 lost at 5, 10 at 7: 16 worth 100, so the sale takes 6.25 each.
        QTest::newRow("移动加权平均 back-dated loss") << true << "-4" << 1 << false << 5.0 << 6.25 << "茶杯 | 11 | 68.75" << 6.25;
        QTest::newRow("移动加权平均 back-dated gain")
            << true << "4" << 1 << false << 5.0 << 5.833333 << "茶杯 | 19 | 110.833335" << 5.833333;
        QTest::newRow("移动加权平均 deleted") << true << "-4" << 1 << true << -1.0 << 6.0 << "茶杯 | 15 | 90" << 6.0;
    }

    void costing()
    {
        QFETCH(bool, averaging);
        QFETCH(QString, quantity);
        QFETCH(int, day);
        QFETCH(bool, deleted);
        QFETCH(double, adjustmentCost);
        QFETCH(double, saleCost);
        QFETCH(QString, onHand);
        QFETCH(double, unitValue);

        DocumentSet set;
        if (averaging)
            QVERIFY(switchCostingMethod(set.session(), CostingMethod::MovingAverage).ok);
        const QString sale = buyTwiceAndSell(set);
        Document adjust = adjustment(quantity, day);
        const QString id = set.saveOk(adjust);
        QVERIFY(!id.isEmpty());
        QVERIFY(id.startsWith(QStringLiteral("TZ")));
        // No money row, no partner: the partner accounts and the cash reports never see it.
        QCOMPARE(set.count(QStringLiteral("t_balance"), QStringLiteral("id='%1'").arg(id)), 0);
        if (deleted)
            deleteDocuments(set.session(), 2013, {id});
        else
            QCOMPARE(lineCost(set, id), adjustmentCost);
        QCOMPARE(lineCost(set, sale), saleCost);
        QCOMPARE(resultLines(runReportQuery(set.db(), 3003, ReportConditions())).at(1), onHand);
        QCOMPARE(set.stockUnitValue(QStringLiteral("甲仓"), QStringLiteral("茶杯")), unitValue);
        QCOMPARE(checkAccountSet(set.db()), QStringList());
        QCOMPARE(stockValueMismatches(set.db()), QStringList());

        // Switching the method re-costs the adjustment with the rest, and the books still agree.
        QVERIFY(switchCostingMethod(set.session(), averaging ? CostingMethod::LastPrice : CostingMethod::MovingAverage).ok);
        QCOMPARE(checkAccountSet(set.db()), QStringList());
        QCOMPARE(stockValueMismatches(set.db()), QStringList());
    }

    // Re-saving an adjustment takes back what it posted and posts the new quantities; the browser lists it
    // with its warehouse and reason, and loading gives back what was typed.
    void resaveAndLoad()
    {
        DocumentSet set;
        buyTwiceAndSell(set);
        Document adjust = adjustment(QStringLiteral("-3"), 5, QStringLiteral("破损"));
        adjust.remark = QStringLiteral("搬运时摔碎");
        const QString id = set.saveOk(adjust);
        QCOMPARE(set.stock(QStringLiteral("甲仓"), QStringLiteral("茶杯")), 12.0);
        QVERIFY(!set.idOf(1014, QStringLiteral("破损")).isEmpty());

        Document loaded = loadDocument(set.session(), 2013, id);
        QCOMPARE(loaded.warehouse, QStringLiteral("甲仓"));
        QCOMPARE(loaded.reason, QStringLiteral("破损"));
        QCOMPARE(loaded.lines.size(), 1);
        QCOMPARE(loaded.lines.at(0).quantity, QStringLiteral("-3"));
        loaded.lines[0].quantity = QStringLiteral("-1");
        QVERIFY(set.save(loaded, 2).ok);
        QCOMPARE(set.stock(QStringLiteral("甲仓"), QStringLiteral("茶杯")), 14.0);

        const QList<QStringList> rows = runBrowserList(set.session(), 2013, QString());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0), (QStringList{id, QStringLiteral("2026-03-05"), QStringLiteral("甲仓"), QStringLiteral("破损"), QString(),
                                          QStringLiteral("张三"), QStringLiteral("搬运时摔碎"), QStringLiteral("王会计")}));
        QCOMPARE(checkAccountSet(set.db()), QStringList());

        // The print lists the signed quantity valued at cost.
        const DocumentPrint print = documentPrint(set.db(), id);
        QCOMPARE(print.templateName, QStringLiteral("RPAdjust"));
        QCOMPARE(
            resultLines(print.data.rows).at(1).split(QStringLiteral(" | ")).mid(6, 5),
            (QStringList{QStringLiteral("茶杯"), QStringLiteral("个"), QStringLiteral("-1"), QStringLiteral("7"), QStringLiteral("-7")}));
    }

    // What the check refuses, and that a refusal writes nothing.
    void refusals_data()
    {
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("lineWarehouse");
        QTest::addColumn<QString>("message");
        QTest::newRow("no warehouse") << ""
                                      << "报损"
                                      << "-1"
                                      << ""
                                      << "请输入或选择货位！";
        QTest::newRow("no reason") << "甲仓"
                                   << ""
                                   << "-1"
                                   << ""
                                   << "请输入或选择调整原因！";
        QTest::newRow("zero quantity") << "甲仓"
                                       << "报损"
                                       << "0"
                                       << ""
                                       << "第1行的数量为 0：盘盈填正数，盘亏填负数";
        QTest::newRow("no goods") << "甲仓"
                                  << "报损"
                                  << ""
                                  << ""
                                  << "请输入调整的货品！";
        QTest::newRow("line in another warehouse") << "甲仓"
                                                   << "报损"
                                                   << "-1"
                                                   << "乙仓"
                                                   << "第1行的货位“乙仓”与单据的货位“甲仓”不同";
    }

    void refusals()
    {
        QFETCH(QString, warehouse);
        QFETCH(QString, reason);
        QFETCH(QString, quantity);
        QFETCH(QString, lineWarehouse);
        QFETCH(QString, message);
        DocumentSet set;
        buyTwiceAndSell(set);
        const QList<int> before = set.footprint();
        Document d = adjustment(quantity, 5, reason);
        d.warehouse = warehouse;
        d.lines[0].warehouse = lineWarehouse;
        if (quantity.isEmpty())
            d.lines.clear();
        const SaveResult r = set.save(d);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, message);
        discardPendingNames(set.session().lists(), 2013);
        QCOMPARE(set.footprint(), before);
    }

    // The stock reports count gains and losses as their own movement at cost; sales and margins leave
    // them out; 盘点盈亏表 lists them by goods, warehouse and reason; 经营业绩表 shows them on their lines.
    void reportsShowAdjustmentsAsTheirOwnMovement()
    {
        DocumentSet set;
        buyTwiceAndSell(set);
        Document loss = adjustment(QStringLiteral("-3"), 5, QStringLiteral("报损"));
        Document gain = adjustment(QStringLiteral("1"), 6, QStringLiteral("报溢"));
        const QString lossId = set.saveOk(loss);
        const QString gainId = set.saveOk(gain);
        ReportConditions march;
        march.from = QDate(2026, 3, 1);
        march.to = QDate(2026, 3, 31);

        QCOMPARE(resultLines(runReportQuery(set.db(), 3003, march)).at(1), QStringLiteral("茶杯 | 13 | 71"));
        QCOMPARE(resultLines(runReportQuery(set.db(), 3009, march)).at(1),
                 QStringLiteral("甲仓 | 茶杯 | 个 | 0 | 0 | 20 | 120 | 5 | 45 | 1 | 7 | 3 | 21 | 13 | 71"));
        QCOMPARE(resultLines(runReportQuery(set.db(), 3006, march)).at(1), QStringLiteral("茶杯 | 5 | 45 | 35 | 10 | 22"));
        const QStringList detail = resultLines(runReportQuery(set.db(), 3012, [] {
            ReportConditions c;
            c.goods = QStringLiteral("茶杯");
            return c;
        }()));
        QCOMPARE(detail.mid(4, 2), (QStringList{QStringLiteral("2026-03-05 | 盘亏 | ∅ | 0 | 0 | 0 | 7 | 3 | 21"),
                                                QStringLiteral("2026-03-06 | 盘盈 | ∅ | 7 | 1 | 7 | 0 | 0 | 0")}));

        const ReportResult gains = runReportQuery(set.db(), 3026, march);
        QCOMPARE(gains.rowCount(), 2);
        QCOMPARE(resultLines(gains).mid(1, 2),
                 (QStringList{QStringLiteral("2013 | %1 | 2026-03-05 | 茶杯 | 甲仓 | 报损 | 个 | 0 | 0 | 3 | 21 | -21").arg(lossId),
                              QStringLiteral("2013 | %1 | 2026-03-06 | 茶杯 | 甲仓 | 报溢 | 个 | 1 | 7 | 0 | 0 | 7").arg(gainId)}));
        QCOMPARE(gains.footerSum(gains.columnIndex(QStringLiteral("盈亏金额"))), -14.0);
        ReportConditions otherWarehouse = march;
        otherWarehouse.warehouse = QStringLiteral("乙仓");
        QCOMPARE(runReportQuery(set.db(), 3026, otherWarehouse).rowCount(), 0);

        const ReportResult statement = runPerformanceStatement(set.db(), QDate(2026, 3, 15));
        QStringList lines = resultLines(statement);
        QCOMPARE(lines.mid(lines.size() - 2), (QStringList{QStringLiteral("库存盘盈 | 7 | 0"), QStringLiteral("库存盘亏 | 21 | 0")}));
        QCOMPARE(stockValueMismatches(set.db()), QStringList());

        // Taken back, everything is as before.
        deleteDocuments(set.session(), 2013, {lossId, gainId});
        QCOMPARE(resultLines(runReportQuery(set.db(), 3003, march)).at(1), QStringLiteral("茶杯 | 15 | 85"));
        QCOMPARE(runReportQuery(set.db(), 3026, march).rowCount(), 0);
    }

    // The JSON import takes adjustments with a header warehouse and reason and signed quantities.
    void importsKind2013()
    {
        DocumentSet set;
        buyTwiceAndSell(set);
        const ParsedDocuments parsed = parseDocumentsJson(R"({"documents":[{"kind":2013,"date":"2026-03-06","warehouse":"甲仓",
            "reason":"盘点","handler":"李四","lines":[{"goods":"茶杯","unit":"个","qty":-2},{"goods":"茶盘","unit":"个","qty":"3"}]}]})");
        QCOMPARE(parsed.error, QString());
        QCOMPARE(parsed.documents.size(), 1);
        Document d = parsed.documents.first();
        const ImportResult r = importDocument(set.session(), d, false);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(set.stock(QStringLiteral("甲仓"), QStringLiteral("茶杯")), 13.0);
        QCOMPARE(set.stock(QStringLiteral("甲仓"), QStringLiteral("茶盘")), 3.0);
        QCOMPARE(loadDocument(set.session(), 2013, r.id).reason, QStringLiteral("盘点"));
        QCOMPARE(checkAccountSet(set.db()), QStringList());
    }
};

VELMORA_TEST(TestStockAdjustments)
#include "tst_stock_adjustments.moc"
