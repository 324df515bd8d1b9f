/*
 * Runs hand-built sequences of stock movements for one goods through the costing functions and
 * compares each line's cost and the final holding with worked figures. The moving-average rows are
 * table-driven. Each row lists the lines, the cost each line should store, and the quantity, value
 * and unit cost left at the end. Other slots check the latest-price method against stored costs,
 * and the mapping from method words to enum values and captions.
 */
#include "test_support.h"

#include "data/costing.h"

#include <QTest>

using namespace velmora;
using namespace velmora::costing;

namespace {

// Builds a Movement from bill type, quantity, price and optional partner. Quantities for bill
// types 9201 and 9202 are negated, so the rows always pass positive amounts.
Movement in(int billtype, double q, double p, const QString &partner = QString())
{
    // Returns are stored with negative quantities.
    const bool ret = billtype == 9201 || billtype == 9202;
    return Movement{billtype, ret ? -q : q, p, partner};
}

} // namespace

// Registers the movement list with the meta-type system, which QTest::addColumn needs before it
// can hold the list in a data row.
Q_DECLARE_METATYPE(QList<velmora::costing::Movement>)

// The moving-average rules on sequences of one goods' lines: the cost each line stores and what is
// held at the end.
class TestCosting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void movingAverage_data()
    {
        QTest::addColumn<QList<Movement>>("lines");
        QTest::addColumn<QList<double>>("costs");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("unitCost");

        // Two purchases of 10 at 5 and 7 hold 20 worth 120, an average of 6. The sale of all 20
        // stores 6 and leaves quantity and value at 0, while the unit cost stays 6.
        QTest::newRow("purchases average, a sale of all takes all the value")
            << QList<Movement>{in(2001, 10, 5), in(2001, 10, 7), in(2002, 20, 9, "C1")} << QList<double>{5, 7, 6} << 0.0 << 0.0 << 6.0;
        QTest::newRow("purchase return leaves at the average, not at its price")
            << QList<Movement>{in(2001, 10, 5), in(2001, 10, 7), in(9201, 5, 8)} << QList<double>{5, 7, 6} << 15.0 << 90.0 << 6.0;
        QTest::newRow("sale at the average, the next purchase averages the rest")
            << QList<Movement>{in(2001, 10, 5), in(2002, 4, 9, "C1"), in(2001, 6, 8)} << QList<double>{5, 5, 8} << 12.0 << 78.0 << 6.5;
        // Buying 10 at 5 and selling 4 at 5 leaves 6 worth 30, and buying 10 at 8 gives 16 worth
        // 110. C1's return of 2 comes back at 5, giving 18 worth 120 and an average of 6.666667.
        QTest::newRow("sales return comes back at its sale's cost")
            << QList<Movement>{in(2001, 10, 5), in(2002, 4, 9, "C1"), in(2001, 10, 8), in(9202, 2, 9, "C1")} << QList<double>{5, 5, 8, 5}
            << 18.0 << 120.0 << 6.666667;
        // C2 has no sale, so its return of 2 is costed at the average 110 / 16 = 6.875 and adds
        // 13.75.
        QTest::newRow("sales return of a customer without a sale: the average")
            << QList<Movement>{in(2001, 10, 5), in(2002, 4, 9, "C1"), in(2001, 10, 8), in(9202, 2, 9, "C2")}
            << QList<double>{5, 5, 8, 6.875} << 18.0 << 123.75 << 6.875;
        // The transfer changes neither quantity nor value here: 10 at 5 plus 10 at 6 ends at 20
        // worth 110, an average of 5.5.
        QTest::newRow("transfer moves at the average and keeps it")
            << QList<Movement>{in(2001, 10, 5), in(2012, 4, 4.5), in(2001, 10, 6)} << QList<double>{5, 5, 6} << 20.0 << 110.0 << 5.5;
        QTest::newRow("opening stock is incoming like a purchase")
            << QList<Movement>{in(8002, 10, 3), in(2001, 10, 5), in(2002, 5, 9, "C1")} << QList<double>{3, 5, 4} << 15.0 << 60.0 << 4.0;
        // Lots of 3 at 1, 2 and 2 make 9 worth 15, whose average 15 / 9 is stored as 1.666667.
        // Selling 1 leaves 8 worth 13.333333.
        QTest::newRow("averages keep six decimals") << QList<Movement>{in(2001, 3, 1), in(2001, 3, 2), in(2001, 3, 2), in(2002, 1, 9, "C1")}
                                                    << QList<double>{1, 2, 2, 1.666667} << 8.0 << 13.333333 << 1.666667;
        QTest::newRow("the sale that empties the stock takes its exact remaining value")
            << QList<Movement>{in(2001, 3, 1), in(2001, 3, 2), in(2001, 3, 2), in(2002, 9, 9, "C1")} << QList<double>{1, 2, 2, 15.0 / 9}
            << 0.0 << 0.0 << 1.666667;
        // Sold before it was bought: the refilling purchase brings what leaves the stock worth its price.
        QTest::newRow("negative stock refilled")
            << QList<Movement>{in(2001, 2, 4), in(2002, 5, 9, "C1"), in(2001, 5, 6)} << QList<double>{4, 4, 4.8} << 2.0 << 12.0 << 6.0;
        // The sale of 3 with nothing known costs 0 and leaves -3 worth 0. Buying 3 at 5 brings the
        // stock to 0 worth 0, so the purchase line stores 0 while the unit cost becomes its price,
        // 5.
        QTest::newRow("nothing known: a sale costs 0, a refill to zero is worth zero")
            << QList<Movement>{in(2002, 3, 9, "C1"), in(2001, 3, 5)} << QList<double>{0, 0} << 0.0 << 0.0 << 5.0;
        // Deleting a line or inserting one earlier is the sequence without it or with it: the later
        // costs follow.
        QTest::newRow("deletion: the sequence without the second purchase")
            << QList<Movement>{in(2001, 10, 5), in(2002, 20, 9, "C1")} << QList<double>{5, 5} << -10.0 << -50.0 << 5.0;
        // 10 at 5 and 10 at 8 average 6.5, so the sale of 5 stores 6.5 and leaves 15 worth 97.5.
        // The later 10 at 7 makes 25 worth 167.5, an average of 6.7.
        QTest::newRow("back-dated insert: a purchase before the sale")
            << QList<Movement>{in(2001, 10, 5), in(2001, 10, 8), in(2002, 5, 9, "C1"), in(2001, 10, 7)} << QList<double>{5, 8, 6.5, 7}
            << 25.0 << 167.5 << 6.7;
    }

    void movingAverage()
    {
        QFETCH(QList<Movement>, lines);
        QFETCH(QList<double>, costs);
        QFETCH(double, quantity);
        QFETCH(double, value);
        QFETCH(double, unitCost);
        Holding end;
        const QList<double> found = movingAverageCosts(lines, &end);
        QCOMPARE(found.size(), costs.size());
        for (int i = 0; i < costs.size(); ++i)
            QVERIFY2(qAbs(found[i] - costs[i]) < 1e-9,
                     qPrintable(QStringLiteral("line %1: %2, expected %3").arg(i).arg(found[i], 0, 'g', 12).arg(costs[i], 0, 'g', 12)));
        QVERIFY2(qAbs(end.quantity - quantity) < 1e-9, qPrintable(QString::number(end.quantity)));
        // Value is compared within 1e-6, looser than the 1e-9 used for costs, quantity and unit
        // cost.
        QVERIFY2(qAbs(end.value - value) < 1e-6, qPrintable(QString::number(end.value, 'g', 12)));
        QVERIFY2(qAbs(end.unitCost - unitCost) < 1e-9, qPrintable(QString::number(end.unitCost, 'g', 12)));
    }

    // 最近进价: sales take the unit value of the latest purchase, opening stock or transfer before them.
    void lastPrice()
    {
        // The first sale has no incoming line before it and gets 0, and the sale at index 3 takes
        // the purchase price 5. After the transfer at 4.5, the sales return also gets 4.5, which
        // is also the end unit cost.
        const QList<Movement> lines{in(2002, 1, 9, "C1"), in(8002, 10, 3),      in(2001, 10, 5), in(2002, 4, 9, "C1"),
                                    in(2012, 2, 4.5),     in(9202, 1, 9, "C1"), in(9201, 2, 6)};
        const QList<double> stored{7, 1.5, 6, 6, 0, 6, 6};
        Holding end;
        const QList<double> costs = lastPriceCosts(lines, stored, &end);
        QCOMPARE(costs, (QList<double>{0, 1.5, 0, 5, 4.5, 4.5, 0}));
        QCOMPARE(end.unitCost, 4.5);
    }

    void methodWords()
    {
        // m starts as LastPrice so the first lookup is seen to overwrite it; "fifo" below is
        // unknown and makes the lookup return false.
        CostingMethod m = CostingMethod::LastPrice;
        QVERIFY(costingMethodOf(QStringLiteral("moving-average"), m));
        QCOMPARE(m, CostingMethod::MovingAverage);
        QVERIFY(costingMethodOf(QStringLiteral("最近进价"), m));
        QCOMPARE(m, CostingMethod::LastPrice);
        QVERIFY(!costingMethodOf(QStringLiteral("fifo"), m));
        QCOMPARE(QString::fromUtf8(costingMethodInfo(CostingMethod::MovingAverage).caption), QStringLiteral("移动加权平均"));
    }
};

VELMORA_TEST(TestCosting)
#include "tst_costing.moc"
