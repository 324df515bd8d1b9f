/*
 * Checks CapitalAmountText, which spells an amount as capital numerals, once from a double and
 * once from text. Each _data function supplies rows of input and expected text to the slot of the
 * same name. In fromText, an empty expected string means the call must throw CapitalAmountError,
 * and the slot then checks that the message names the trimmed input.
 */
#include "test_support.h"

#include "reports/capital_amount.h"

#include <QTest>

using namespace velmora;

class TestCapitalAmount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows cover zeros inside and between the wan and yi groups, rounding at the fen, carries
    // into higher units, negatives, and the largest accepted value.
    void fromNumber_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0.0 << QStringLiteral("零元整");
        QTest::newRow("fen only") << 0.05 << QStringLiteral("零伍分");
        QTest::newRow("jiao only") << 0.5 << QStringLiteral("伍角");
        QTest::newRow("zero jiao") << 3.07 << QStringLiteral("叁元零柒分");
        QTest::newRow("ten") << 10.0 << QStringLiteral("壹拾元整");
        QTest::newRow("zero tens") << 101.0 << QStringLiteral("壹佰零壹元整");
        QTest::newRow("zero hundreds") << 1010.0 << QStringLiteral("壹仟零壹拾元整");
        QTest::newRow("ten thousand keeps yuan") << 10000.0 << QStringLiteral("壹万元整");
        QTest::newRow("zeros inside wan") << 10001.0 << QStringLiteral("壹万零壹元整");
        QTest::newRow("zero after wan") << 100100.0 << QStringLiteral("壹拾万零壹佰元整");
        QTest::newRow("wan and fen keep yuan") << 90000.09 << QStringLiteral("玖万元零玖分");
        QTest::newRow("one yi") << 100000000.0 << QStringLiteral("壹亿元整");
        QTest::newRow("yi and wan keep yuan") << 100010000.0 << QStringLiteral("壹亿零壹万元整");
        QTest::newRow("every unit") << 1234567.89 << QStringLiteral("壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分");
        QTest::newRow("half jiao") << 105.5 << QStringLiteral("壹佰零伍元伍角");
        QTest::newRow("negative") << -12.34 << QStringLiteral("负壹拾贰元叁角肆分");
        // 0.125 rounds to even at the fen, giving 0.12 (one jiao, two fen) and not 0.13.
        QTest::newRow("half fen to even") << 0.125 << QStringLiteral("壹角贰分");
        QTest::newRow("million keeps yuan") << 1000000.0 << QStringLiteral("壹佰万元整");
        QTest::newRow("largest") << 2147483647.0 << QStringLiteral("贰拾壹亿肆仟柒佰肆拾捌万叁仟陆佰肆拾柒元整");
        // 0.999 rounds to 1.00, so the carry reaches the yuan and the text ends with the
        // whole-amount marker instead of jiao or fen.
        QTest::newRow("fen carry into yuan") << 0.999 << QStringLiteral("壹元整");
        QTest::newRow("fen carry into wan") << 9999.996 << QStringLiteral("壹万元整");
        QTest::newRow("rounds to nothing") << 0.004 << QStringLiteral("零元整");
        // An amount that rounds to zero loses its sign: -0.001 gives the same text as 0.
        QTest::newRow("negative rounds to nothing") << -0.001 << QStringLiteral("零元整");
    }

    void fromNumber()
    {
        QFETCH(double, amount);
        QFETCH(QString, expected);
        QCOMPARE(CapitalAmountText(amount), expected);
    }

    // Text is trimmed before it is read, as the blanks-around row shows. Separators, non-finite
    // values and anything past 2147483647 after rounding are refused.
    void fromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: the conversion must fail
        QTest::newRow("plain") << QStringLiteral("1234567.89") << QStringLiteral("壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分");
        QTest::newRow("blanks around") << QStringLiteral(" 10000 ") << QStringLiteral("壹万元整");
        QTest::newRow("negative text") << QStringLiteral("-0.5") << QStringLiteral("负伍角");
        QTest::newRow("letters") << QStringLiteral("abc") << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("thousands separator") << QStringLiteral("1,234.50") << QString();
        QTest::newRow("not finite") << QStringLiteral("inf") << QString();
        QTest::newRow("integer part too large") << QStringLiteral("2147483648") << QString();
        // The integer part fits, but rounding to the fen gives 2147483648.00, which is past the
        // limit, so this row must fail.
        QTest::newRow("carry past the limit") << QStringLiteral("2147483647.999") << QString();
        QTest::newRow("far too large") << QStringLiteral("1e300") << QString();
    }

    void fromText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // A non-empty expected value means the conversion must succeed and match exactly.
        if (!expected.isEmpty()) {
            QCOMPARE(CapitalAmountText(text), expected);
            return;
        }
        QString message;
        // QFAIL inside the try ends the test if the text converts; only a thrown
        // CapitalAmountError lets it go on and check the message.
        try {
            const QString wrong = CapitalAmountText(text);
            QFAIL(qPrintable(QStringLiteral("converted to %1").arg(wrong)));
        } catch (const CapitalAmountError &e) {
            message = e.message();
        }
        // The message names the amount it could not convert.
        QVERIFY2(message.contains(text.trimmed()) && !message.isEmpty(), qPrintable(message));
    }
};

VELMORA_TEST(TestCapitalAmount)
#include "tst_capital_amount.moc"
