#include "document_fixture.h"

#include "data/account_params.h"
#include "data/costing.h"

using namespace velmora;
using namespace velmora::test;

namespace {

QString goodsName(int i)
{
    return QStringLiteral("货品%1").arg(i, 3, 10, QLatin1Char('0'));
}

QList<DocumentLine> linesOf(int code, int count, const QString &quantity)
{
    QList<DocumentLine> lines;
    for (int i = 1; i <= count; ++i) {
        lines << (code == 2012 ? transferLine(goodsName(i), quantity, QStringLiteral("3"), QStringLiteral("一号库"), QStringLiteral("二号库"))
                               : goodsLine(goodsName(i), quantity, QStringLiteral("3"), QStringLiteral("一号库")));
    }
    return lines;
}

// What the connection asked of its engine while work ran.
DbStats counted(Database &db, const std::function<void()> &work)
{
    const DbStats before = db.stats();
    work();
    return db.stats() - before;
}

} // namespace

class TestRoundTrips : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Saving, re-saving and deleting a document cost the same statements and round trips whatever the
    // number of its lines: lines, postings, unit values and remembered prices go as one statement each,
    // and on PostgreSQL the whole write with its commit travels in one round trip. The sale's stock
    // check is one query for all lines.
    void sameWorkForOneLineAndTwoHundred_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<bool>("averaging");
        QTest::newRow("purchase") << 2001 << QStringLiteral("华联文具") << false;
        QTest::newRow("purchase return") << 9201 << QStringLiteral("华联文具") << false;
        QTest::newRow("sale") << 2002 << QStringLiteral("城东超市") << false;
        QTest::newRow("sales return") << 9202 << QStringLiteral("城东超市") << false;
        QTest::newRow("transfer") << 2012 << QString() << false;
        QTest::newRow("opening stock") << 8002 << QString() << false;
        QTest::newRow("sale, moving average") << 2002 << QStringLiteral("城东超市") << true;
        QTest::newRow("purchase, moving average") << 2001 << QStringLiteral("华联文具") << true;
    }
    void sameWorkForOneLineAndTwoHundred()
    {
        QFETCH(int, code);
        QFETCH(QString, partner);
        QFETCH(bool, averaging);
        DocumentSet set;
        // Every name the measured documents use is stored first, so they create none.
        Document opening = newDocument(8002, QString(), linesOf(8002, 200, QStringLiteral("1000")));
        QVERIFY(!set.saveOk(opening).isEmpty());
        for (const auto &[kind, who] : {std::pair{2001, QStringLiteral("华联文具")}, std::pair{2002, QStringLiteral("城东超市")},
                                         std::pair{2012, QString()}}) {
            Document first = newDocument(kind, who, linesOf(kind, 1, QStringLiteral("1")));
            QVERIFY(!set.saveOk(first).isEmpty());
        }
        if (averaging)
            setAccountParam(set.db(), costingParamName(), QLatin1String(costingMethodInfo(CostingMethod::MovingAverage).stored));

        struct Work
        {
            DbStats save, resave, remove;
        };
        auto measure = [&](int lines, Work &w) {
            Document d = newDocument(code, partner, linesOf(code, lines, QStringLiteral("2")));
            w.save = counted(set.db(), [&] { QVERIFY(!set.saveOk(d).isEmpty()); });
            for (DocumentLine &l : d.lines)
                l.quantity = QStringLiteral("3");
            w.resave = counted(set.db(), [&] { QVERIFY(!set.saveOk(d, 2).isEmpty()); });
            w.remove = counted(set.db(), [&] { deleteDocuments(set.session(), code, {d.id}); });
            QCOMPARE(set.count(QStringLiteral("t_inoutd"), QStringLiteral("id='%1'").arg(d.id)), 0);
        };
        Work one, many;
        measure(1, one); // statements the connection prepares once are prepared here
        measure(1, one);
        measure(200, many);
        QCOMPARE(many.save.roundTrips, one.save.roundTrips);
        QCOMPARE(many.resave.roundTrips, one.resave.roundTrips);
        QCOMPARE(many.remove.roundTrips, one.remove.roundTrips);
        if (!averaging) {
            // Re-costing writes one statement per goods it touched, in the same round trips.
            QCOMPARE(many.save.statements, one.save.statements);
            QCOMPARE(many.resave.statements, one.resave.statements);
            QCOMPARE(many.remove.statements, one.remove.statements);
        }
        if (onPostgres()) {
            // The stock check of a sale, what the write needs to know (number, costing method, the
            // stored lines' goods), the write with its commit; re-costing reads the goods' lines and
            // writes their costs before the commit.
            const int budget = averaging ? 6 : 3;
            QVERIFY2(one.save.roundTrips <= budget, qPrintable(QString::number(one.save.roundTrips)));
            QVERIFY2(one.resave.roundTrips <= budget, qPrintable(QString::number(one.resave.roundTrips)));
            QVERIFY2(one.remove.roundTrips <= budget - 1, qPrintable(QString::number(one.remove.roundTrips)));
        }
    }

    // What the set-based save leaves is what posting the lines one by one left: a goods on two lines of
    // one document, in one warehouse, adds both quantities; the later line's price is the unit value
    // and the remembered price.
    void repeatedGoodsPostLikeSeparateLines()
    {
        DocumentSet set;
        Document purchase = newDocument(2001, QStringLiteral("华联文具"),
                                        {goodsLine(QStringLiteral("钢笔"), QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("一号库")),
                                         goodsLine(QStringLiteral("钢笔"), QStringLiteral("7"), QStringLiteral("4"), QStringLiteral("一号库")),
                                         goodsLine(QStringLiteral("钢笔"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("二号库"))});
        QVERIFY(!set.saveOk(purchase).isEmpty());
        QCOMPARE(set.stock(QStringLiteral("一号库"), QStringLiteral("钢笔")), 12.0);
        QCOMPARE(set.stock(QStringLiteral("二号库"), QStringLiteral("钢笔")), 1.0);
        QCOMPARE(set.stockUnitValue(QStringLiteral("一号库"), QStringLiteral("钢笔")), 3.0);
        QCOMPARE(set.stockUnitValue(QStringLiteral("二号库"), QStringLiteral("钢笔")), 3.0);
        QCOMPARE(set.scalar(QStringLiteral("select price from t_stock where num=12")).toDouble(), 36.0);
        QCOMPARE(set.count(QStringLiteral("t_inoutd")), 3);

        Document sale = newDocument(2002, QStringLiteral("城东超市"),
                                    {goodsLine(QStringLiteral("钢笔"), QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("一号库")),
                                     goodsLine(QStringLiteral("钢笔"), QStringLiteral("3"), QStringLiteral("8"), QStringLiteral("一号库"))});
        QVERIFY(!set.saveOk(sale).isEmpty());
        QCOMPARE(set.stock(QStringLiteral("一号库"), QStringLiteral("钢笔")), 7.0);
        QCOMPARE(set.scalar(QStringLiteral("select price from t_saleprice")).toDouble(), 8.0);
        QCOMPARE(set.count(QStringLiteral("t_saleprice")), 1);
        // Re-saved with one line less and deleted: the stock returns to what the purchase left, then to 0.
        sale.lines.removeLast();
        QVERIFY(!set.saveOk(sale, 2).isEmpty());
        QCOMPARE(set.stock(QStringLiteral("一号库"), QStringLiteral("钢笔")), 10.0);
        deleteDocumentsByNumber(set.session(), {sale.id, purchase.id});
        QCOMPARE(set.stock(QStringLiteral("一号库"), QStringLiteral("钢笔")), 0.0);
        QCOMPARE(set.stock(QStringLiteral("二号库"), QStringLiteral("钢笔")), 0.0);
        QCOMPARE(set.count(QStringLiteral("t_inoutd")), 0);
        QCOMPARE(set.count(QStringLiteral("t_balance")), 0);
    }
};

VELMORA_TEST(TestRoundTrips)
#include "tst_round_trips.moc"
