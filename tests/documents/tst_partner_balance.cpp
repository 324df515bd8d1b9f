/*
 * Saves one set of documents for three partners, then checks per data row that partnerBalanceText
 * gives the expected open amount and sign. It also checks that PartnerBalanceQuery finds a row
 * exactly when an amount is expected. Every row saves the same documents, so only the side and the
 * name asked change the outcome.
 */
#include "document_fixture.h"

#include "documents/partner_balance.h"

using namespace velmora;
using namespace velmora::test;

// The open amount a form shows beside the partner: which rows count, and for which side.
class TestPartnerBalance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openAmounts_data()
    {
        QTest::addColumn<bool>("receivable");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("expected"); // empty: no row at all
        // 150 is the bill's 10 × 20 = 200, less 50 settled, less the 1 × 20 return, less 30 paid,
        // plus the 50 opening amount; the 999 payment of another type is left out.
        QTest::newRow("supplier: bill less paid, return, payment of goods, opening")
            << false << QStringLiteral("甲公司") << QStringLiteral("150");
        // The sale of 1 × 80 less 100 received leaves -20, so the amount can go negative.
        QTest::newRow("customer: sale less received, receipt of goods") << true << QStringLiteral("丙商店") << QStringLiteral("-20");
        // The apostrophe in the name must be matched as an ordinary character.
        QTest::newRow("customer o'hara: quote in the name") << true << QStringLiteral("O'Hara") << QStringLiteral("500");
        QTest::newRow("partner without rows") << false << QStringLiteral("无往来") << QString();
        // 甲公司 has only supplier-side documents, so asked on the receivable side it has no row.
        QTest::newRow("a supplier's name asked as customer") << true << QStringLiteral("甲公司") << QString();
    }
    void openAmounts()
    {
        QFETCH(bool, receivable);
        QFETCH(QString, partner);
        QFETCH(QString, expected);
        DocumentSet set;
        Document bill =
            newDocument(2001, QStringLiteral("甲公司"),
                        {goodsLine(QStringLiteral("笔记本"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("一号库"))});
        // The settled part of the bill lowers the open amount: 200 − 50 = 150 before the other
        // documents.
        bill.settled = QStringLiteral("50");
        QVERIFY(!set.saveOk(bill).isEmpty());
        Document ret =
            newDocument(9201, QStringLiteral("甲公司"),
                        {goodsLine(QStringLiteral("笔记本"), QStringLiteral("1"), QStringLiteral("20"), QStringLiteral("一号库"))});
        QVERIFY(!set.saveOk(ret).isEmpty());
        // Two payments that differ only in type; the expected 150 holds only if the 999 row is not
        // counted.
        for (const auto &[type, amount] : QList<QPair<QString, QString>>{{QStringLiteral("支付货款"), QStringLiteral("30")},
                                                                         {QStringLiteral("房租"), QStringLiteral("999")}}) {
            Document pay = newDocument(2004, QStringLiteral("甲公司"));
            pay.type = type;
            pay.amount = amount;
            QVERIFY(!set.saveOk(pay).isEmpty());
        }
        Document opening = newDocument(8004, QStringLiteral("甲公司"));
        opening.amount = QStringLiteral("50");
        QVERIFY(!set.saveOk(opening).isEmpty());
        Document sale =
            newDocument(2002, QStringLiteral("丙商店"),
                        {goodsLine(QStringLiteral("笔记本"), QStringLiteral("1"), QStringLiteral("80"), QStringLiteral("一号库"))});
        QVERIFY(!set.saveOk(sale).isEmpty());
        Document receipt = newDocument(2003, QStringLiteral("丙商店"));
        receipt.type = QStringLiteral("收入货款");
        receipt.amount = QStringLiteral("100");
        QVERIFY(!set.saveOk(receipt).isEmpty());
        Document quoted = newDocument(8003, QStringLiteral("O'Hara"));
        quoted.amount = QStringLiteral("500");
        QVERIFY(!set.saveOk(quoted).isEmpty());

        const PartnerBalanceText t = partnerBalanceText(set.session(), receivable, partner);
        QCOMPARE(t.amount, expected);
        // An empty expected value gives false, so a partner without rows is never marked negative.
        QCOMPARE(t.negative, expected.startsWith(QLatin1Char('-')));
        QCOMPARE(PartnerBalanceQuery(set.session(), receivable, partner).has_value(), !expected.isEmpty());
    }
};

VELMORA_TEST(TestPartnerBalance)
#include "tst_partner_balance.moc"
