/*
 * Table-driven checks of formatNumber and formatAmount. formatNumber drops trailing zeros and
 * rounds away floating-point noise while keeping real fractional digits. formatAmount always shows
 * two decimals. Negative zero and tiny negative values print without a minus sign.
 */
#include "test_support.h"

#include "app/text_format.h"

#include <QTest>

using namespace velmora;

class TestTextFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void number_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0");
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
        QTest::newRow("whole") << 342.0 << QStringLiteral("342");
        QTest::newRow("cents") << 15457.13 << QStringLiteral("15457.13");
        // The sum lies about 7e-14 below .27 and is shown as -38183.27.
        QTest::newRow("noise of a sum below a cent") << -38183.26999999993 << QStringLiteral("-38183.27");
        QTest::newRow("noise above") << 0.1 + 0.2 << QStringLiteral("0.3");
        QTest::newRow("unit cost keeps six decimals") << 5.333333 << QStringLiteral("5.333333");
        // Seven real decimals are kept, so rounding is not to a fixed six places; only far smaller
        // noise is dropped.
        QTest::newRow("seven decimals kept") << 0.1234567 << QStringLiteral("0.1234567");
        // -1e-12 prints as "0", not "-0".
        QTest::newRow("tiny noise is zero") << -1e-12 << QStringLiteral("0");
        QTest::newRow("large amount") << 123456789012.34 << QStringLiteral("123456789012.34");
    }
    void number()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(formatNumber(value), expected);
    }

    void amountHasTwoDecimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << 15.0 << QStringLiteral("15.00");
        QTest::newRow("negative zero") << -0.0 << QStringLiteral("0.00");
        // -0.001 rounds to zero and shows no sign.
        QTest::newRow("tiny negative") << -0.001 << QStringLiteral("0.00");
        QTest::newRow("cents") << 592.3 << QStringLiteral("592.30");
    }
    void amountHasTwoDecimals()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(formatAmount(value), expected);
    }
};

VELMORA_TEST(TestTextFormat)
#include "tst_text_format.moc"
