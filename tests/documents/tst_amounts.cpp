// Money is rounded half up on its decimal value to the cent, stays within a range a double holds to the
// cent, and is refused beyond it with a message.

#include "document_fixture.h"

#include "app/money.h"
#include "app/text_format.h"

using namespace velmora;
using namespace velmora::test;

class TestAmounts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row multiplies a quantity by a price, both typed as text, and expects the line amount
    // as two-decimal text.
    void lineAmountsRoundHalfUpOnTheDecimalValue_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("amount");
        // The double nearest 1.005 lies just below it, so rounding the binary value would give
        // 1.00. The expected 1.01 shows the decimal value is the one rounded.
        QTest::newRow("1.005 x 1") << "1"
                                   << "1.005"
                                   << "1.01";
        QTest::newRow("3 x 0.005") << "3"
                                   << "0.005"
                                   << "0.02";
        QTest::newRow("2.675") << "1"
                               << "2.675"
                               << "2.68";
        // 3 x 0.145 in binary is just under 0.435, yet the amount is 0.44 because the decimal
        // product is exactly 0.435.
        QTest::newRow("0.145 x 3 (binary product 0.43499...)") << "3"
                                                               << "0.145"
                                                               << "0.44";
        QTest::newRow("1.15 x 3") << "3"
                                  << "1.15"
                                  << "3.45";
        // A half cent moves away from zero: -1.005 becomes -1.01.
        QTest::newRow("negative half goes away from zero") << "-1"
                                                           << "1.005"
                                                           << "-1.01";
        QTest::newRow("below half a cent") << "1"
                                           << "0.004"
                                           << "0.00";
        // -0.004 rounds to zero and is written as 0.00, with no minus sign.
        QTest::newRow("minus below half a cent has no sign") << "-1"
                                                             << "0.004"
                                                             << "0.00";
        // The largest amount accepted; the refusal test below rejects 1000000000000.00, one cent
        // more.
        QTest::newRow("largest amount") << "1"
                                        << "999999999999.99"
                                        << "999999999999.99";
        // 0.3333 x 3.0003 = 0.99999999, which rounds to 1.00.
        QTest::newRow("many decimals on both") << "0.3333"
                                               << "3.0003"
                                               << "1.00";
        // Thousands separators are accepted in input: 1,000 x 0.015 is 15.00.
        QTest::newRow("thousands separators") << "1,000"
                                              << "0.015"
                                              << "15.00";
    }

    void lineAmountsRoundHalfUpOnTheDecimalValue()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, amount);
        Document d =
            newDocument(2001, QStringLiteral("甲"), {goodsLine(QStringLiteral("螺丝"), quantity, price, QStringLiteral("一号库"))});
        // computeTotals must return an empty list for these inputs and must have written the
        // rounded amount into the line.
        QCOMPARE(computeTotals(d).size(), 0);
        QCOMPARE(d.lines.first().amount, amount);
    }

    void roundingOfHeaderValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.005") << 1.005 << "1.01";
        QTest::newRow("2.675") << 2.675 << "2.68";
        QTest::newRow("-2.675") << -2.675 << "-2.68";
        QTest::newRow("1.0049999") << 1.0049999 << "1.00";
        // 0.1 + 0.2 is 0.30000000000000004 as a double and must still print as 0.30.
        QTest::newRow("sum of tenths") << (0.1 + 0.2) << "0.30";
        QTest::newRow("tiny") << 1e-300 << "0.00";
    }

    void roundingOfHeaderValues()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        // The three helpers must agree: roundHalfUp's double is compared with the expected text
        // parsed back to a double.
        QCOMPARE(money::roundedText(value, 2), text);
        QCOMPARE(formatAmount(value), text);
        QCOMPARE(money::roundHalfUp(value, 2), text.toDouble());
    }

    // What is stored is the rounded cent, on both engines: the total of three lines of 1.005 is 3.03.
    void storedAmountsAreWholeCents()
    {
        DocumentSet set;
        // Per-line rounding gives 1.01 + 0.02 + 2.68 = 3.71. Summing the unrounded lines, 1.005 +
        // 0.015 + 2.675, would give 3.695.
        Document d =
            newDocument(2001, QStringLiteral("甲"),
                        {goodsLine(QStringLiteral("螺丝"), QStringLiteral("1"), QStringLiteral("1.005"), QStringLiteral("一号库")),
                         goodsLine(QStringLiteral("螺母"), QStringLiteral("3"), QStringLiteral("0.005"), QStringLiteral("一号库")),
                         goodsLine(QStringLiteral("垫片"), QStringLiteral("1"), QStringLiteral("2.675"), QStringLiteral("一号库"))});
        // settled is rounded the same way and stored in give as 1.01.
        d.settled = QStringLiteral("1.005");
        const QString id = set.saveOk(d);
        QVERIFY(!id.isEmpty());
        QCOMPARE(set.scalar(QStringLiteral("select total from t_inout where id='%1'").arg(id)).toDouble(), 3.71);
        QCOMPARE(set.scalar(QStringLiteral("select give from t_inout where id='%1'").arg(id)).toDouble(), 1.01);
        QCOMPARE(set.scalar(QStringLiteral("select sum(price) from t_inoutd where id='%1'").arg(id)).toDouble(), 3.71);
        // Loading the document back gives the stored cents as text.
        const Document loaded = loadDocument(set.session(), 2001, id);
        QCOMPARE(loaded.lines[0].amount, QStringLiteral("1.01"));
        QCOMPARE(loaded.total, QStringLiteral("3.71"));
    }

    // Values a double cannot hold to the cent are refused with a message naming the field.
    void valuesOutOfRangeAreRefused_data()
    {
        // Each row names a document code, line values for codes with lines or a header amount for
        // the others, and text the error message must contain.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("says");
        QTest::newRow("price 1e308") << 2001 << "1"
                                     << "1e308" << QString() << "第1行【进价】的“1e308”超出允许的范围";
        QTest::newRow("quantity 10^12") << 2001 << "1000000000000"
                                        << "1" << QString() << "第1行【数量】的“1000000000000”超出允许的范围";
        // 1000000 on each field is in range, but their product 1000000000000.00 is past the
        // largest amount, so the message names the amount column with the computed text.
        QTest::newRow("amount over the limit") << 2001 << "1000000"
                                               << "1000000" << QString() << "第1行【金额】的“1000000000000.00”超出允许的范围";
        QTest::newRow("receipt of 1e308") << 2003 << QString() << QString() << "1e308"
                                          << "超出允许的范围";
        QTest::newRow("payment of -1e13") << 2004 << QString() << QString() << "-10000000000000"
                                          << "超出允许的范围";
    }

    void valuesOutOfRangeAreRefused()
    {
        QFETCH(int, code);
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, amount);
        QFETCH(QString, says);
        DocumentSet set;
        Document d = newDocument(code, QStringLiteral("甲"));
        // Codes with lines get one goods line. The others carry the value in the header amount,
        // with a type chosen by code.
        if (hasLines(code))
            d.lines << goodsLine(QStringLiteral("螺丝"), quantity, price, QStringLiteral("一号库"));
        else {
            d.amount = amount;
            d.type = code == 2003 ? QStringLiteral("收入货款") : QStringLiteral("支付货款");
        }
        // footprint before and after must match, so a refused save may leave no row, no sequence
        // number and no stock change.
        const QList<int> before = set.footprint();
        const SaveResult r = set.save(d);
        QVERIFY(!r.ok);
        QVERIFY2(r.fullMessage().contains(says), qPrintable(r.fullMessage()));
        QCOMPARE(set.footprint(), before);
    }
};

VELMORA_TEST(TestAmounts)
#include "tst_amounts.moc"
