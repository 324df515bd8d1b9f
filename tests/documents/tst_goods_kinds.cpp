#include "document_fixture.h"

#include "data/goods_kinds.h"
#include "data/stock_summary.h"
#include "documents/integrity.h"

#include <QSet>
#include <algorithm>

using namespace velmora;
using namespace velmora::test;

namespace {

// The money row of a document as "type|mode|partner name|mustprice|inprice|outprice", empty for none.
QString balanceRowOf(DocumentSet &set, const QString &id)
{
    Query q(set.db(), QStringLiteral("select b.type,b.mode,p.name as partner,b.mustprice,b.inprice,b.outprice from t_balance b "
                                     "left join t_basedata p on p.id=b.depa where b.id=:id"));
    q.bind(QStringLiteral("id"), id).exec();
    if (!q.next())
        return QString();
    return QStringList{q.text(QStringLiteral("type")),
                       q.text(QStringLiteral("mode")),
                       q.text(QStringLiteral("partner")),
                       QString::number(q.number(QStringLiteral("mustprice"))),
                       QString::number(q.number(QStringLiteral("inprice"))),
                       QString::number(q.number(QStringLiteral("outprice")))}
        .join(QLatin1Char('|'));
}

// The figure a balance column of the description holds in a row of balanceRowOf.
double amountIn(const QString &row, BalanceColumn column)
{
    const QStringList f = row.split(QLatin1Char('|'));
    switch (column) {
    case BalanceColumn::MustPrice: return f.value(3).toDouble();
    case BalanceColumn::InPrice: return f.value(4).toDouble();
    case BalanceColumn::OutPrice: return f.value(5).toDouble();
    case BalanceColumn::None: break;
    }
    return 0;
}

} // namespace

// The description of each goods kind (data/goods_kinds) against what saving and deleting a document of
// the kind really does: the stock it moves, the unit value it sets, the money row it posts, and the
// integrity check and the stock summary, which are made from the description, agreeing with both.
class TestGoodsKinds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void descriptionMatchesPosting_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<double>("atA");        // A库 after the save (it held 10)
        QTest::addColumn<double>("atB");        // B库 after the save (it held 4)
        QTest::addColumn<double>("unitValue");  // the goods' unit value after the save (it was 5)
        QTest::addColumn<QString>("balance");   // the money row, empty for none
        QTest::addColumn<double>("storedCost"); // the line's stored cost under 最近进价

        // One line of 3 at 8 from A库 (to B库 for a transfer); bills settle 10 at once.
        QTest::newRow("2001 purchase") << 2001 << QStringLiteral("供应商甲") << 13.0 << 4.0 << 8.0
                                       << QStringLiteral("进货|支出|供应商甲|24|0|10") << 0.0;
        QTest::newRow("9201 purchase return") << 9201 << QStringLiteral("供应商甲") << 7.0 << 4.0 << 5.0
                                              << QStringLiteral("进货退货|收入|供应商甲|-24|0|-10") << 0.0;
        QTest::newRow("2002 sale") << 2002 << QStringLiteral("客户乙") << 7.0 << 4.0 << 5.0 << QStringLiteral("销售|收入|客户乙|24|10|0")
                                   << 5.0;
        QTest::newRow("9202 sales return") << 9202 << QStringLiteral("客户乙") << 13.0 << 4.0 << 5.0
                                           << QStringLiteral("销售退货|支出|客户乙|-24|-10|0") << 5.0;
        QTest::newRow("8002 opening stock") << 8002 << QString() << 13.0 << 4.0 << 8.0 << QStringLiteral("期初库存|支出||0|0|24") << 8.0;
        QTest::newRow("2012 transfer") << 2012 << QString() << 7.0 << 7.0 << 8.0 << QString() << 8.0;
    }
    void descriptionMatchesPosting()
    {
        QFETCH(int, code);
        QFETCH(QString, partner);
        QFETCH(double, atA);
        QFETCH(double, atB);
        QFETCH(double, unitValue);
        QFETCH(QString, balance);
        QFETCH(double, storedCost);
        const GoodsKind *kind = goodsKind(code);
        QVERIFY(kind);

        DocumentSet set;
        const QString goods = QStringLiteral("台灯");
        set.openingStock(goods, QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("A库"));
        set.openingStock(goods, QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("B库"));

        DocumentLine line = goodsLine(goods, QStringLiteral("3"), QStringLiteral("8"), QStringLiteral("A库"));
        if (kind->isTransfer())
            line.warehouseTo = QStringLiteral("B库");
        // The opening-stock form takes the cost as typed; the bills' forms fill it in (fillCostPrices).
        if (code == 8002)
            line.cost = QStringLiteral("8");
        Document d = newDocument(code, partner, {line});
        fillCostPrices(set.session(), d);
        if (familyOf(code) == DocumentFamily::GoodsBill)
            d.settled = QStringLiteral("10");
        const QString id = set.saveOk(d);
        QVERIFY(!id.isEmpty());

        // What the save did.
        QCOMPARE(set.stock(QStringLiteral("A库"), goods), atA);
        QCOMPARE(set.stock(QStringLiteral("B库"), goods), atB);
        QCOMPARE(set.stockUnitValue(QStringLiteral("A库"), goods), unitValue);
        QCOMPARE(balanceRowOf(set, id), balance);
        QCOMPARE(set.scalar(QStringLiteral("select cost from t_inoutd where id='%1'").arg(id)).toDouble(), storedCost);

        // The description says the same.
        const double stored = set.scalar(QStringLiteral("select num from t_inoutd where id='%1'").arg(id)).toDouble();
        QCOMPARE(10 + kind->effectAt(LineSide::Storage) * stored, atA);
        QCOMPARE(4 + kind->effectAt(LineSide::Storage1) * stored, atB);
        QCOMPARE(kind->setsUnitValue, unitValue == 8.0);
        QCOMPARE(kind->postsBalance(), !balance.isEmpty());
        if (kind->postsBalance()) {
            const QStringList f = balance.split(QLatin1Char('|'));
            QCOMPARE(kind->balanceType, f.at(0));
            QCOMPARE(kind->balanceMode, f.at(1));
            QCOMPARE(kind->balanceHasPartner, !f.at(2).isEmpty());
            const double total = 24;
            const double settled = familyOf(code) == DocumentFamily::GoodsBill ? 10 : 0;
            QCOMPARE(amountIn(balance, kind->totalColumn), kind->balanceSign * total);
            if (kind->settledColumn != BalanceColumn::None)
                QCOMPARE(amountIn(balance, kind->settledColumn), kind->balanceSign * settled);
        }
        // The checks made from the description find stock, money rows and summary in order.
        QCOMPARE(checkAccountSet(set.db()), QStringList());

        // Saved again with another quantity: the take-back and the new posting leave the difference.
        Document again = loadDocument(set.session(), code, id);
        again.lines[0].quantity = QStringLiteral("5");
        QVERIFY(set.save(again, 2).ok);
        QCOMPARE(set.stock(QStringLiteral("A库"), goods), 10 + kind->effectAt(LineSide::Storage) * stored * 5 / 3);
        QCOMPARE(set.stock(QStringLiteral("B库"), goods), 4 + kind->effectAt(LineSide::Storage1) * stored * 5 / 3);
        QCOMPARE(checkAccountSet(set.db()), QStringList());

        // Deleted: everything it moved is back, its money row gone.
        deleteDocuments(set.session(), code, {id});
        QCOMPARE(set.stock(QStringLiteral("A库"), goods), 10.0);
        QCOMPARE(set.stock(QStringLiteral("B库"), goods), 4.0);
        QCOMPARE(balanceRowOf(set, id), QString());
        QCOMPARE(checkAccountSet(set.db()), QStringList());
    }

    // Every goods kind has a distinct code, and SQL lists name each exactly once.
    void codeListsCoverEveryKind()
    {
        QStringList all;
        for (const GoodsKind &k : goodsKinds())
            all << QString::number(k.code);
        QCOMPARE(goodsCodes().split(QLatin1Char(',')), all);
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), all.size());
        QStringList byFlow;
        for (const StockFlow f : {StockFlow::In, StockFlow::Out, StockFlow::Transfer, StockFlow::Adjust})
            byFlow << goodsCodes(f).split(QLatin1Char(','));
        std::sort(byFlow.begin(), byFlow.end());
        std::sort(all.begin(), all.end());
        QCOMPARE(byFlow, all);
        QVERIFY(!goodsKind(2003));
        QCOMPARE(goodsCodes([](const GoodsKind &) { return false; }), QStringLiteral("0"));
    }
};

VELMORA_TEST(TestGoodsKinds)
#include "tst_goods_kinds.moc"
