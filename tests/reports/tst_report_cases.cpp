/*
 * Runs single reports against small account sets built through ReportFixture and checks their
 * rows, drill-downs, sort order and condition handling. Each reportRows data row pairs a Scenario,
 * which fills the fixture, with a report code, conditions and the lines resultLines is expected to
 * render. Every slot opens its own TestAccountSet, so no scenario sees another's documents. init
 * pins today's date before each slot and cleanup resets it afterwards, so reports whose result
 * depends on the current date stay fixed. The other slots follow a summary into its detail and
 * document, compare stock lists with the engine's pinyin collation, and resolve typed list
 * entries.
 */
#include "test_support.h"

#include "report_fixture.h"
#include "report_text.h"

#include "app/clock.h"
#include "data/lookup_lists.h"
#include "reports/report_runner.h"

#include <QTest>
#include <functional>

using namespace velmora;
using namespace velmora::reports;
using namespace velmora::test;

using Scenario = std::function<void(ReportFixture &)>;
// Both types travel through QTest::addColumn and QFETCH, which only accept registered metatypes.
Q_DECLARE_METATYPE(Scenario)
Q_DECLARE_METATYPE(velmora::reports::ReportConditions)

namespace {

// A is where every purchase below lands, and it is the source of every transfer; B only ever
// receives goods.
const QString A = QStringLiteral("TB1"); // 东库
const QString B = QStringLiteral("TB2"); // 西库

// Sets only the date range and leaves every other condition at its default. A from date after the
// to date is accepted here; the 3010 row relies on that.
ReportConditions period(const QDate &from, const QDate &to)
{
    ReportConditions c;
    c.from = from;
    c.to = to;
    return c;
}

ReportConditions wholeYear()
{
    return period(QDate(2026, 1, 1), QDate(2026, 12, 31));
}

// A purchase (2001) of 5 at 10 followed by a return (9201) of 2 at 10 leaves 3 in stock, worth 30.
// Fixture lines read goods, warehouse, quantity and price.
void purchaseFiveReturnTwo(ReportFixture &f)
{
    f.masterData();
    f.goodsDocument(2001, QStringLiteral("RU1"), QDate(2026, 3, 1), QStringLiteral("SB1"), {{QStringLiteral("GB1"), A, 5, 10}});
    f.goodsDocument(9201, QStringLiteral("RT1"), QDate(2026, 3, 2), QStringLiteral("SB1"), {{QStringLiteral("GB1"), A, 2, 10}});
}

// Buy 10 at 5 into A, sell 4 at 9 from A, move 2 from A to B at 5.
void buySellMove(ReportFixture &f)
{
    // Stock after this scenario is 10 - 4 = 6, valued at cost 5, so 30 in all.
    f.masterData();
    f.goodsDocument(2001, QStringLiteral("RU1"), QDate(2026, 3, 1), QStringLiteral("SB1"), {{QStringLiteral("GB1"), A, 10, 5}});
    // The fifth field is the unit cost of the sale: 4 sold for 36 take 4 × 5 = 20 out of stock
    // value.
    f.goodsDocument(2002, QStringLiteral("SU1"), QDate(2026, 3, 2), QStringLiteral("CB1"), {{QStringLiteral("GB1"), A, 4, 9, 5}});
    // The sixth field is the receiving warehouse, so 2 × 5 = 10 of value moves from 东库 to 西库.
    f.goodsDocument(2012, QStringLiteral("MV1"), QDate(2026, 3, 3), QString(), {{QStringLiteral("GB1"), A, 2, 5, 5, B}});
}

// 10 bought for 25 leaves 6 × 2.5 = 15 in A and 4 × 2.5 = 10 in B. The total, 10 worth 25, does
// not change.
void transferFourFromAToB(ReportFixture &f)
{
    f.masterData();
    f.goodsDocument(2001, QStringLiteral("RU1"), QDate(2026, 3, 1), QStringLiteral("SB1"), {{QStringLiteral("GB1"), A, 10, 2.5}});
    f.goodsDocument(2012, QStringLiteral("MV1"), QDate(2026, 3, 2), QString(), {{QStringLiteral("GB1"), A, 4, 2.5, 2.5, B}});
}

} // namespace

// Figures of single reports on small account sets that show one rule each.
class TestReportCases : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // March 20 falls after every March document below. cleanup passes a null date after each slot
    // so the pinned day does not carry over.
    void init() { setToday(QDate(2026, 3, 20)); }
    void cleanup() { setToday(QDate()); }

    void reportRows_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<int>("code");
        QTest::addColumn<ReportConditions>("conditions");
        QTest::addColumn<QStringList>("expected");

        // 5 bought less 2 returned gives 3, and at price 10 that is 30.
        QTest::newRow("3003 purchase 5, return 2 leaves 3")
            << Scenario(purchaseFiveReturnTwo) << 3003 << wholeYear()
            << QStringList{"品名 | 存货数量 | 存货金额", "苹果 | 3 | 30", "footer: 合计 | 3 | 30"};
        // The footer sums only the quantity and amount columns and leaves the others empty.
        QTest::newRow("9310 shows the return of 2 as positive")
            << Scenario(purchaseFiveReturnTwo) << 9310 << wholeYear()
            << QStringList{"交易日期 | 品名 | 数量 | 进价 | 金额 | 往来单位 | 经手人 | 货位",
                           "2026-03-02 | 苹果 | 2 | 10 | 20 | 华丰公司 | 张三 | 东库", "footer: 合计 |  | 2 |  | 20 |  |  | "};
        // A transfer only moves stock between warehouses, so the goods-level total stays at 10
        // worth 25.
        QTest::newRow("3003 does not move with a transfer")
            << Scenario(transferFourFromAToB) << 3003 << wholeYear()
            << QStringList{"品名 | 存货数量 | 存货金额", "苹果 | 10 | 25", "footer: 合计 | 10 | 25"};
        // Split by warehouse: A keeps 10 - 4 = 6 worth 15, and B shows the 4 received, worth 10.
        QTest::newRow("3005 moves 4 from A to B") << Scenario(transferFourFromAToB) << 3005 << wholeYear()
                                                  << QStringList{"品名 | 货位 | 存货数量 | 存货金额", "苹果 | 东库 | 6 | 15",
                                                                 "苹果 | 西库 | 4 | 10", "footer: 合计 |  | 10 | 25"};
        // The transferred goods leave the warehouse they left in 3004 and 3016 too, as in 3005.
        QTest::newRow("3004 reads the transfer like 3005") << Scenario(transferFourFromAToB) << 3004 << wholeYear()
                                                           << QStringList{"品名 | 货位 | 存货数量 | 存货金额", "苹果 | 东库 | 6 | 15",
                                                                          "苹果 | 西库 | 4 | 10", "footer: 合计 |  | 10 | 25"};
        // The category column comes first. 苹果 belongs to 水果 in the master data.
        QTest::newRow("3016 reads the transfer like 3005")
            << Scenario(transferFourFromAToB) << 3016 << wholeYear()
            << QStringList{"商品类别 | 品名 | 货位 | 存货数量 | 存货金额", "水果 | 苹果 | 东库 | 6 | 15", "水果 | 苹果 | 西库 | 4 | 10",
                           "footer: 合计 |  |  | 10 | 25"};

        // Stock value moves with the goods; 货品进销一览表 closes at the stock value 存货一览表 shows.
        QTest::newRow("3005 buy, sell, move: value follows the goods")
            << Scenario(buySellMove) << 3005 << wholeYear()
            << QStringList{"品名 | 货位 | 存货数量 | 存货金额", "苹果 | 东库 | 4 | 20", "苹果 | 西库 | 2 | 10", "footer: 合计 |  | 6 | 30"};
        // In 东库, 进货 is the purchase of 10 (50) less the 2 (10) moved out, which gives 8 and 40.
        // 销售金额 is the sale price, 4 × 9 = 36, while the closing value is at cost: 4 × 5 = 20. 西库
        // records the transfer as 进货 of 2 worth 10.
        QTest::newRow("3009 buy, sell, move: closing at cost")
            << Scenario(buySellMove) << 3009 << wholeYear()
            << QStringList{"仓库 | 品名 | 单位 | 期初数量 | 期初金额 | 进货数量 | 进货金额 | 销售数量 | 销售金额 | 盘盈数量 | 盘盈金额 | "
                           "盘亏数量 | 盘亏金额 | 期末数量 | 期末金额",
                           "东库 | 苹果 | 个 | 0 | 0 | 8 | 40 | 4 | 36 | 0 | 0 | 0 | 0 | 4 | 20",
                           "西库 | 苹果 | 个 | 0 | 0 | 2 | 10 | 0 | 0 | 0 | 0 | 0 | 0 | 2 | 10",
                           "footer: 合计 |  |  | 0 | 0 | 10 | 50 | 4 | 36 | 0 | 0 | 0 | 0 | 6 | 30"};
        // From March 3 on, the March 1 purchase and March 2 sale fall into the opening figures: 6
        // at 5 = 30 in 东库. The transfer inside the period shows as -2/-10 there and +2/10 in 西库,
        // so the 进货 total is 0.
        QTest::newRow("3009 buy, sell, move: opening at cost")
            << Scenario(buySellMove) << 3009 << period(QDate(2026, 3, 3), QDate(2026, 3, 31))
            << QStringList{"仓库 | 品名 | 单位 | 期初数量 | 期初金额 | 进货数量 | 进货金额 | 销售数量 | 销售金额 | 盘盈数量 | 盘盈金额 | "
                           "盘亏数量 | 盘亏金额 | 期末数量 | 期末金额",
                           "东库 | 苹果 | 个 | 6 | 30 | -2 | -10 | 0 | 0 | 0 | 0 | 0 | 0 | 4 | 20",
                           "西库 | 苹果 | 个 | 0 | 0 | 2 | 10 | 0 | 0 | 0 | 0 | 0 | 0 | 2 | 10",
                           "footer: 合计 |  |  | 6 | 30 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 6 | 30"};
        QTest::newRow("3003 buy, sell, move") << Scenario(buySellMove) << 3003 << wholeYear()
                                              << QStringList{"品名 | 存货数量 | 存货金额", "苹果 | 6 | 30", "footer: 合计 | 6 | 30"};

        // The 8002 document enters opening stock for GB2, and its row reads 期初存货 with no partner.
        // The GB1 purchase disappears once the goods filter selects 香蕉: 12 × 3 = 36.
        QTest::newRow("3012 goods with only opening stock") << Scenario([](ReportFixture &f) {
            f.masterData();
            f.goodsDocument(8002, QStringLiteral("QC1"), QDate(2026, 1, 2), QString(), {{QStringLiteral("GB2"), A, 12, 3}});
            f.goodsDocument(2001, QStringLiteral("RU1"), QDate(2026, 3, 1), QStringLiteral("SB1"), {{QStringLiteral("GB1"), A, 5, 10}});
        }) << 3012 <<
            [] {
                ReportConditions c = wholeYear();
                c.goods = QStringLiteral("香蕉");
                return c;
            }()
                                                            << QStringList{"交易日期 | 交易类型 | 往来单位 | 进货单价 | 进货数量 | "
                                                                           "进货金额 | 销售单价 | 销售数量 | 销售金额",
                                                                           "2026-01-02 | 期初存货 | ∅ | 3 | 12 | 36 | 0 | 0 | 0",
                                                                           "footer: 合计 |  |  |  | 12 | 36 |  | 0 | 0"};

        // The apostrophe in the goods name checks that the name filter survives a quote. The extra
        // GB1 line must not appear in the results.
        const Scenario quotedGoods = [](ReportFixture &f) {
            f.masterData();
            f.base(1005, QStringLiteral("GB9"), QStringLiteral("老王's 茶"));
            f.goodsDocument(2001, QStringLiteral("RU1"), QDate(2026, 3, 1), QStringLiteral("SB1"),
                            {{QStringLiteral("GB9"), A, 7, 2}, {QStringLiteral("GB1"), A, 1, 1}});
        };
        // Conditions carry no dates here, so every document counts: 7 × 2 = 14.
        QTest::newRow("3004 goods name with a quote") << quotedGoods << 3004 << [] {
            ReportConditions c;
            c.goods = QStringLiteral("老王's 茶");
            return c;
        }() << QStringList{"品名 | 货位 | 存货数量 | 存货金额", "老王's 茶 | 东库 | 7 | 14", "footer: 合计 |  | 7 | 14"};
        QTest::newRow("3012 goods name with a quote")
            << quotedGoods << 3012 <<
            [] {
                ReportConditions c;
                c.goods = QStringLiteral("老王's 茶");
                return c;
            }()
            << QStringList{"交易日期 | 交易类型 | 往来单位 | 进货单价 | 进货数量 | 进货金额 | 销售单价 | 销售数量 | 销售金额",
                           "2026-03-01 | 进货 | 华丰公司 | 2 | 7 | 14 | 0 | 0 | 0", "footer: 合计 |  |  |  | 7 | 14 |  | 0 | 0"};

        // 大米 (GB3), which has no category, is sold 4 and returned 4, so its sales and margin net
        // to 0, and its margin rate shows 0 rather than a division by zero. For 苹果: 3 × 10 = 30
        // sales, 3 × 6 = 18 cost, 12 margin, and 12 / 30 = 40%. The footer leaves the rate column
        // empty.
        QTest::newRow("3006 by category: no category, margin of a zero sum is 0") << Scenario([](ReportFixture &f) {
            f.masterData();
            f.goodsDocument(2002, QStringLiteral("SU1"), QDate(2026, 3, 1), QStringLiteral("CB1"), {{QStringLiteral("GB3"), A, 4, 5, 3}});
            f.goodsDocument(9202, QStringLiteral("ST1"), QDate(2026, 3, 2), QStringLiteral("CB1"), {{QStringLiteral("GB3"), A, 4, 5, 3}});
            f.goodsDocument(2002, QStringLiteral("SU2"), QDate(2026, 3, 3), QStringLiteral("CB1"), {{QStringLiteral("GB1"), A, 3, 10, 6}});
        }) << 3006 <<
            [] {
                ReportConditions c = wholeYear();
                c.kind = QStringLiteral("按类别");
                return c;
            }()
                                                                                  << QStringList{"商品种类 | 品名 | 销售数量 | 销售金额 | "
                                                                                                 "销售成本 | 销售毛利 | 毛利率%",
                                                                                                 "∅ | 大米 | 0 | 0 | 0 | 0 | 0",
                                                                                                 "水果 | 苹果 | 3 | 30 | 18 | 12 | 40",
                                                                                                 "footer: 合计 |  | 3 | 30 | 18 | 12 | "};
        // An unknown kind falls back to the by-goods layout, which has no category column. The
        // scenario has no sales, so only the footer remains.
        QTest::newRow("3006 a kind that is no entry reads 按货品") << Scenario(purchaseFiveReturnTwo) << 3006 << [] {
            ReportConditions c = wholeYear();
            c.kind = QStringLiteral("随便");
            return c;
        }() << QStringList{"品名 | 销售数量 | 销售金额 | 销售成本 | 销售毛利 | 毛利率%", "footer: 合计 | 0 | 0 | 0 | 0 | "};

        // Every movement is in March, so April shows all stock as opening and closing: 3 worth 30.
        QTest::newRow("3009 start after every movement: all opening, no period figures")
            << Scenario(purchaseFiveReturnTwo) << 3009 << period(QDate(2026, 4, 1), QDate(2026, 4, 30))
            << QStringList{"仓库 | 品名 | 单位 | 期初数量 | 期初金额 | 进货数量 | 进货金额 | 销售数量 | 销售金额 | 盘盈数量 | 盘盈金额 | "
                           "盘亏数量 | 盘亏金额 | 期末数量 | 期末金额",
                           "东库 | 苹果 | 个 | 3 | 30 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 3 | 30",
                           "footer: 合计 |  |  | 3 | 30 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 3 | 30"};

        // January holds only the 8003 opening-balance document, so that month gets no row. Default
        // conditions mean no date limit.
        QTest::newRow("3008 leaves out a month of opening balances only")
            << Scenario([](ReportFixture &f) {
                   f.masterData();
                   f.money(8003, QStringLiteral("QR1"), QDate(2026, 1, 5), QStringLiteral("CB1"), QStringLiteral("期初债权"), 300);
                   f.money(2003, QStringLiteral("RC1"), QDate(2026, 2, 5), QStringLiteral("CB1"), QStringLiteral("收入货款"), 120);
               })
            << 3008 << ReportConditions()
            << QStringList{"月份 | 收入金额 | 支出金额 | 收支净额", "2026-2 | 120 | 0 | 120", "footer: 合计 | 120 | 0 | 120"};

        // With from after to, no document matches. The footer still appears, with zero sums.
        QTest::newRow("3010 a period starting after its end gives no rows")
            << Scenario(purchaseFiveReturnTwo) << 3010 << period(QDate(2026, 3, 31), QDate(2026, 3, 1))
            << QStringList{"交易日期 | 品名 | 数量 | 进价 | 金额 | 往来单位 | 经手人 | 货位", "footer: 合计 |  | 0 |  | 0 |  |  | "};

        // 房租 was paid only in January: it shows a null 本期费用 but 800 accumulated. 支付货款 does not
        // appear as an expense line. Footer: 30 this period, 800 + 30 = 830 accumulated.
        QTest::newRow("3018 a type without payment in the period")
            << Scenario([](ReportFixture &f) {
                   f.masterData();
                   f.money(2004, QStringLiteral("PV1"), QDate(2026, 1, 5), QStringLiteral("SB1"), QStringLiteral("房租"), 800);
                   f.money(2004, QStringLiteral("PV2"), QDate(2026, 3, 5), QStringLiteral("SB1"), QStringLiteral("运费"), 30);
                   f.money(2004, QStringLiteral("PV3"), QDate(2026, 3, 6), QStringLiteral("SB1"), QStringLiteral("支付货款"), 99);
               })
            << 3018 << period(QDate(2026, 3, 1), QDate(2026, 3, 31))
            << QStringList{"费用名称 | 本期费用 | 累计费用", "房租 | ∅ | 800", "运费 | 30 | 30", "footer: 合计 | 30 | 830"};
        // 库存预警表: stock over every warehouse against the limits; the order fills up to the maximum (the
        // minimum when none is kept); the supplier is the one of the latest purchase; 停用 goods are left out.
        QTest::newRow("3027 short, over, never bought, disabled") << Scenario([](ReportFixture &f) {
            f.masterData();
            f.base(1005, QStringLiteral("GB9"), QStringLiteral("旧货"));
            f.goodsDocument(2001, QStringLiteral("RU1"), QDate(2026, 3, 1), QStringLiteral("SB1"),
                            {{QStringLiteral("GB1"), A, 10, 5}, {QStringLiteral("GB2"), B, 50, 2}});
            // This later purchase from SB2 makes 王'记商行 the latest supplier of GB1, even though SB1
            // sold it first.
            f.goodsDocument(2001, QStringLiteral("RU2"), QDate(2026, 3, 5), QStringLiteral("SB2"), {{QStringLiteral("GB1"), B, 2, 5}});
            f.goodsDocument(2002, QStringLiteral("SU1"), QDate(2026, 3, 6), QStringLiteral("CB1"), {{QStringLiteral("GB1"), A, 9, 8, 5}});
            // Arguments appear to be goods, minimum, maximum, then spec and unit. 苹果 stock over
            // both warehouses is 10 + 2 - 9 = 3: short by 5 - 3 = 2, with an order of 12 - 3 = 9
            // up to the maximum.
            f.goodsRecord(QStringLiteral("GB1"), 5, 12, QStringLiteral("一级"), QStringLiteral("斤"));
            // 香蕉 has 50 against a maximum of 20, so it is 30 over and needs no order.
            f.goodsRecord(QStringLiteral("GB2"), 0, 20);
            // 大米 keeps no maximum and was never bought, so the order fills to the minimum of 5 and
            // the supplier is null.
            f.goodsRecord(QStringLiteral("GB3"), 5, 0);
            // The trailing true marks 旧货 as disabled, which keeps it off the list.
            f.goodsRecord(QStringLiteral("GB9"), 5, 0, QString(), QString(), true);
        }) << 3027 << wholeYear()
                                                                  << QStringList{"品名 | 规格 | 单位 | 库存数量 | 最低库存 | 最高库存 | "
                                                                                 "短缺数量 | 超储数量 | 建议进货数量 | 供货单位",
                                                                                 "大米 |  |  | 0 | 5 | 0 | 5 | 0 | 5 | ∅",
                                                                                 "苹果 | 一级 | 斤 | 3 | 5 | 12 | 2 | 0 | 9 | 王'记商行",
                                                                                 "香蕉 |  |  | 50 | 0 | 20 | 0 | 30 | 0 | 华丰公司"};
    }

    // Each data row gets a fresh account set, so a scenario only sees its own documents.
    void reportRows()
    {
        QFETCH(Scenario, scenario);
        QFETCH(int, code);
        QFETCH(ReportConditions, conditions);
        QFETCH(QStringList, expected);
        TestAccountSet set;
        ReportFixture f(set.db());
        scenario(f);
        QCOMPARE(resultLines(runReportQuery(set.db(), code, conditions)), expected);
    }

    // Purchase 1000 paid 300 at once, a return of 200 and a payment of 500 for goods settle the
    // supplier; its detail, opened by double-click even with a quote in the name, lists the three.
    void payableSummaryAndItsDetail()
    {
        TestAccountSet set;
        ReportFixture f(set.db());
        f.masterData();
        const QString supplier = QStringLiteral("SB2"); // 王'记商行
        // The last argument is paid at once: 100 × 10 = 1000 less 300 leaves 700 owed.
        f.goodsDocument(2001, QStringLiteral("RU1"), QDate(2026, 3, 1), supplier, {{QStringLiteral("GB1"), A, 100, 10}}, 300);
        f.goodsDocument(9201, QStringLiteral("RT1"), QDate(2026, 3, 2), supplier, {{QStringLiteral("GB1"), A, 20, 10}});
        f.money(2004, QStringLiteral("PV1"), QDate(2026, 3, 3), supplier, QStringLiteral("支付货款"), 500);
        // The freight payment is not a goods payment, so it leaves out of the debt. 700 - 200 -
        // 500 = 0.
        f.money(2004, QStringLiteral("PV2"), QDate(2026, 3, 4), supplier, QStringLiteral("运费"), 45);

        const ReportResult summary = runReportQuery(set.db(), 3001, ReportConditions());
        QCOMPARE(resultLines(summary), (QStringList{"往来单位 | 债务金额", "王'记商行 | 0", "footer: 合计 | 0"}));

        // Row 0 of the summary opens report 3013, filtered to this supplier even though its name
        // holds a quote.
        const DrillDown drill = drillDownFor(summary, 0);
        QCOMPARE(drill.kind, DrillKind::Report);
        QCOMPARE(drill.code, 3013);
        ReportConditions c;
        c.drillDownFilter = drill.filter;
        const ReportResult detail = runReportQuery(set.db(), 3013, c);
        QCOMPARE(resultLines(detail),
                 (QStringList{"(billtype) | (id) | 日期 | 活动类型 | 往来单位 | 债务金额 | 经手人 | 说明",
                              "2001 | RU1 | 2026-03-01 | 进货 | 王'记商行 | 700 | 张三 | ",
                              "9201 | RT1 | 2026-03-02 | 进货退货 | 王'记商行 | -200 | 张三 | ",
                              "2004 | PV1 | 2026-03-03 | 支付货款 | 王'记商行 | -500 | 张三 | ", "footer:  |  | 合计 |  |  | 0 |  | "}));
        // The detail's debt column (index 5) must add up to the summary row's debt.
        QCOMPARE(detail.footerSum(5), summary.number(0, 1));

        // A detail row opens its document in the browser.
        const DrillDown doc = drillDownFor(detail, 1);
        // Detail row 1 is the RT1 return, so it opens a 9201 document selected by its number.
        QCOMPARE(doc.kind, DrillKind::Document);
        QCOMPARE(doc.code, 9201);
        QCOMPARE(doc.filter, QStringLiteral(" where 单号='RT1'"));
    }

    void stockDrillDownCarriesTheGoodsName()
    {
        TestAccountSet set;
        ReportFixture f(set.db());
        purchaseFiveReturnTwo(f);
        // Selling 1 at cost 10 leaves 3 - 1 = 2 worth 30 - 10 = 20, which is what the strip must
        // show.
        f.goodsDocument(2002, QStringLiteral("SU1"), QDate(2026, 3, 5), QStringLiteral("CB1"), {{QStringLiteral("GB1"), A, 1, 20, 10}});
        // All three stock lists drill into 3012, with the goods name as the filter.
        for (int code : {3003, 3004, 3005}) {
            const DrillDown d = drillDownFor(runReportQuery(set.db(), code, ReportConditions()), 0);
            QCOMPARE(d.code, 3012);
            QCOMPARE(d.filter, QStringLiteral("苹果"));
        }
        ReportConditions c;
        c.goods = QStringLiteral("苹果");
        const StockDetailStrip strip = stockDetailStrip(runReportQuery(set.db(), 3012, c), c.goods);
        QCOMPARE(strip.quantity, 2.0);
        QCOMPARE(strip.value, 20.0);
        // Rows of 3010 open nothing.
        QCOMPARE(drillDownFor(runReportQuery(set.db(), 3010, wholeYear()), 0).kind, DrillKind::None);
    }

    // The stock reports list their names in pinyin order, as the engine's own collation orders them,
    // also where that differs from the characters' code points (阿 and 中 sort first and last by
    // reading); a line whose goods have no record shows first, without a name.
    void stockListsFollowTheCollation_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("nameColumns");
        QTest::newRow("3003 存货一览表") << 3003 << QStringList{"品名"};
        QTest::newRow("3004 存货查询(按货名)") << 3004 << QStringList{"品名", "货位"};
        QTest::newRow("3005 存货查询(按货位)") << 3005 << QStringList{"品名", "货位"};
        QTest::newRow("3016 存货查询(按类别)") << 3016 << QStringList{"商品类别", "品名", "货位"};
        QTest::newRow("3009 货品进销一览表") << 3009 << QStringList{"仓库", "品名", "单位"};
    }
    void stockListsFollowTheCollation()
    {
        QFETCH(int, code);
        QFETCH(QStringList, nameColumns);
        TestAccountSet set;
        ReportFixture f(set.db());
        f.masterData();
        // 中药 is a category holding 中药丸 and 阿胶. Together with the Latin name Zinc and warehouse A库,
        // these make pinyin order differ from code point order.
        f.base(1013, QStringLiteral("TY2"), QStringLiteral("中药"));
        f.base(1005, QStringLiteral("GB7"), QStringLiteral("中药丸"), QStringLiteral("TY2"));
        f.base(1005, QStringLiteral("GB8"), QStringLiteral("阿胶"), QStringLiteral("TY2"));
        f.base(1005, QStringLiteral("GB9"), QStringLiteral("Zinc"));
        f.base(1007, QStringLiteral("TB7"), QStringLiteral("总仓"));
        f.base(1007, QStringLiteral("TB8"), QStringLiteral("A库"));
        f.base(1006, QStringLiteral("UB2"), QStringLiteral("盒"));
        // n numbers the 5 × 3 × 2 = 30 purchases, each on its own document and with its own
        // quantity. GB404 has no goods record, so its lines have no name.
        int n = 0;
        for (const QString &goods :
             {QStringLiteral("GB7"), QStringLiteral("GB8"), QStringLiteral("GB9"), QStringLiteral("GB1"), QStringLiteral("GB404")}) {
            for (const QString &store : {QStringLiteral("TB7"), QStringLiteral("TB8"), A}) {
                for (const QString &unit : {QStringLiteral("UB1"), QStringLiteral("UB2")}) {
                    FixtureLine line{goods, store, double(++n), 2};
                    line.unit = unit;
                    f.goodsDocument(2001, QStringLiteral("RU%1").arg(n), QDate(2026, 3, 1), QStringLiteral("SB1"), {line});
                }
            }
        }
        const ReportResult r = runReportQuery(set.db(), code, wholeYear());
        // 3003 gives one row per goods (5), 3009 one per warehouse, goods and unit (30), and the
        // rest one per goods and warehouse (15).
        QCOMPARE(r.rowCount(), code == 3003 ? 5 : code == 3009 ? 30 : 15);

        // The order the engine's collation gives the same name tuples.
        QStringList shown;
        QStringList selects;
        QList<QStringList> tuples;
        for (int row = 0; row < r.rowCount(); ++row) {
            QStringList tuple;
            for (const QString &column : nameColumns)
                tuple << r.text(row, r.columnIndex(column));
            shown << tuple.join(QLatin1Char('|'));
            tuples << tuple;
            // Each row becomes a select of its index k and its names, bound as varchar(40)
            // parameters, so the engine compares the same strings the report shows.
            QString select = QStringLiteral("select %1 as k").arg(row);
            for (int i = 0; i < tuple.size(); ++i)
                select += QStringLiteral(",cast(:n%1_%2 as varchar(40)) as n%2").arg(row).arg(i);
            selects << select;
        }
        QStringList order;
        for (int i = 0; i < nameColumns.size(); ++i)
            order << QStringLiteral("n%1 collate pinyin").arg(i);
        // Sorting the union by every name column under pinyin collation gives the engine's own
        // order. The k values read back map that order to the shown tuples.
        Query q(set.db(), QStringLiteral("select k from (") + selects.join(QStringLiteral(" union all ")) + QStringLiteral(") t order by ")
                              + order.join(QLatin1Char(',')));
        for (int row = 0; row < tuples.size(); ++row) {
            for (int i = 0; i < tuples.at(row).size(); ++i)
                q.bind(QStringLiteral("n%1_%2").arg(row).arg(i), tuples.at(row).at(i));
        }
        q.exec();
        QStringList collated;
        while (q.next())
            collated << shown.at(int(q.integer(QStringLiteral("k"))));
        QCOMPARE(shown, collated);
        // The names are chosen so that the code points would give another order.
        QStringList byCodePoint = shown;
        // QStringList::sort compares by UTF-16 code units, so this order differs from pinyin for
        // the chosen names.
        byCodePoint.sort();
        QVERIFY(byCodePoint != shown);
    }

    // 货品进销一览表 takes a typed warehouse in any letter case as its list entry and drops an unknown one.
    void goodsInOutUsesListEntriesOnly()
    {
        TestAccountSet set;
        ReportFixture f(set.db());
        f.masterData();
        // The mixed-case name lets the typed MAIN库 match only by ignoring letter case.
        f.base(1007, QStringLiteral("TB7"), QStringLiteral("Main库"));
        f.goodsDocument(2001, QStringLiteral("RU1"), QDate(2026, 3, 1), QStringLiteral("SB1"),
                        {{QStringLiteral("GB1"), QStringLiteral("TB7"), 5, 2}, {QStringLiteral("GB2"), A, 1, 1}});
        // The lookup lists are loaded after TB7 is added, so the new warehouse is among the
        // entries that resolveListEntries searches.
        set.session().lists().LoadLookupLists(set.db());

        ReportConditions c = wholeYear();
        c.warehouse = QStringLiteral("MAIN库");
        resolveListEntries(3009, c, set.session().lists());
        QCOMPARE(c.warehouse, QStringLiteral("Main库"));
        // Only the GB1 line sits in Main库, so one row remains.
        QCOMPARE(runReportQuery(set.db(), 3009, c).rowCount(), 1);

        // An unknown warehouse is cleared, not kept as a filter, so both warehouses' rows come
        // back.
        c.warehouse = QStringLiteral("北库");
        resolveListEntries(3009, c, set.session().lists());
        QCOMPARE(c.warehouse, QString());
        QCOMPARE(runReportQuery(set.db(), 3009, c).rowCount(), 2);
    }
};

VELMORA_TEST(TestReportCases)
#include "tst_report_cases.moc"
