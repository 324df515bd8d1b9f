/*
 * Tests the partner ledgers built by runLedger. The detail ledgers 3022 (payable) and 3023
 * (receivable) have an opening row and a running balance, and the summary ledgers 3024 and 3025
 * have one line per partner and a 合计 line. Each test makes a fresh TestAccountSet, seeds it
 * through ReportFixture, runs a ledger for a period from ledgerPeriod, and compares the rendered
 * lines or single cells. init pins today to 2026-03-20 and cleanup resets it, so every test sees
 * the same date. booksRollForward chains three periods, so each period's closing balance must
 * reappear as the next one's opening.
 */
#include "test_support.h"

#include "report_fixture.h"
#include "report_text.h"

#include "app/clock.h"
#include "data/db_error.h"
#include "reports/ledger.h"

#include <QTest>

using namespace velmora;
using namespace velmora::reports;
using namespace velmora::test;

namespace {

// Builds the conditions of one ledger run. The default empty partner leaves the partner unset,
// which the detail ledgers refuse with a UserError.
ReportConditions ledgerPeriod(const QDate &from, const QDate &to, const QString &partner = QString())
{
    ReportConditions c;
    c.from = from;
    c.to = to;
    c.partner = partner;
    return c;
}

// Second value of every goods line that these tests post through the fixture.
const QString A = QStringLiteral("TB1");

} // namespace

class TestLedgers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Any date-dependent default sees the same today on every run; cleanup puts back an invalid
    // date.
    void init() { setToday(QDate(2026, 3, 20)); }
    void cleanup() { setToday(QDate()); }

    void detailLedgerRunningBalance()
    {
        TestAccountSet set;
        ReportFixture f(set.db());
        f.masterData();
        // Only this February document falls before the period, so its 500 opens the ledger. Then
        // 500 + 100 × 10 = 1500 after the purchase, and 1500 − 300 = 1200 after the payment, in
        // the 仍欠 column.
        f.money(8004, QStringLiteral("QW1"), QDate(2026, 2, 1), QStringLiteral("SB1"), QStringLiteral("期初债务"), 500);
        f.goodsDocument(2001, QStringLiteral("RU1"), QDate(2026, 3, 2), QStringLiteral("SB1"), {{QStringLiteral("GB1"), A, 100, 10}});
        f.money(2004, QStringLiteral("PV1"), QDate(2026, 3, 9), QStringLiteral("SB1"), QStringLiteral("支付货款"), 300);

        const ReportResult r = runLedger(set.db(), 3022, ledgerPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31), QStringLiteral("华丰公司")));
        QCOMPARE(resultLines(r), (QStringList{"交易日期 | 类型 | 品名 | 数量 | 单价 | 应付 | 已付 | 仍欠 | 往来单位 | 凭证号",
                                              "∅ | 期初数 | ∅ | ∅ | ∅ | 0 | 0 | 500 | ∅ | ∅",
                                              "2026-03-02 | 进货 | 苹果 | 100 | 10 | 1000 | 0 | 1500 | 华丰公司 | RU1",
                                              "2026-03-09 | 付款 |  | 0 | 0 | 0 | 300 | 1200 | 华丰公司 | PV1"}));
    }

    void detailLedgerWithoutEarlierRows()
    {
        TestAccountSet set;
        ReportFixture f(set.db());
        f.masterData();
        // A sale of 4 at 25 with 30 paid on the bill gives two SU1 rows: the goods line raising
        // the balance to 100, and a 现款交易 row of 30 leaving 70. Nothing precedes the period, so the
        // opening 仍欠 shows ∅.
        f.goodsDocument(2002, QStringLiteral("SU1"), QDate(2026, 3, 2), QStringLiteral("CB1"), {{QStringLiteral("GB1"), A, 4, 25, 10}}, 30);
        const ReportResult r = runLedger(set.db(), 3023, ledgerPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31), QStringLiteral("东方商场")));
        QCOMPARE(resultLines(r), (QStringList{"交易日期 | 类型 | 品名 | 数量 | 单价 | 应付 | 已付 | 仍欠 | 往来单位 | 凭证号",
                                              "∅ | 期初数 | ∅ | ∅ | ∅ | 0 | 0 | ∅ | ∅ | ∅",
                                              "2026-03-02 | 销售 | 苹果 | 4 | 25 | 100 | 0 | 100 | 东方商场 | SU1",
                                              "2026-03-02 | 现款交易 |  | 0 | 0 | 0 | 30 | 70 | 东方商场 | SU1"}));
    }

    void detailLedgerNeedsAPartner_data()
    {
        // Each detail ledger code paired with the message it raises when no partner is chosen.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("payable") << 3022 << QStringLiteral("请选择供应商！");
        QTest::newRow("receivable") << 3023 << QStringLiteral("请选择客户！");
    }

    void detailLedgerNeedsAPartner()
    {
        QFETCH(int, code);
        QFETCH(QString, message);
        TestAccountSet set;
        try {
            // No partner is passed, so runLedger must throw before returning.
            runLedger(set.db(), code, ledgerPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31)));
            QFAIL("a detail ledger ran without a partner");
        } catch (const UserError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void emptySummaryLedgerShowsOnlyTheTotal()
    {
        TestAccountSet set;
        // An empty account set still yields the heading and a 合计 line of zeros.
        const ReportResult r = runLedger(set.db(), 3024, ledgerPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31)));
        QCOMPARE(resultLines(r), (QStringList{"往来单位 | 数量 | 期初余额 | 本期货款 | 本期付款 | 期末结余", "合计 | 0 | 0 | 0 | 0 | 0"}));
    }

    void summaryLedgerFigures()
    {
        TestAccountSet set;
        ReportFixture(set.db()).business();
        // The 合计 line sums each column: quantities −5 + 8 + 20 = 23, period amounts −75 + 52 + 25
        // = 2, closing 410 + 52 + 25 = 487.
        const ReportResult r = runLedger(set.db(), 3025, ledgerPeriod(QDate(2026, 1, 1), QDate(2026, 1, 31)));
        // 东方商场: 300 opening claim + 460 sold − 200 taken in December; January: a return of 75
        // refunded at once and a receipt of 150. 李四超市's receipt of type 其他收入 is no payment for goods.
        QCOMPARE(resultLines(r),
                 (QStringList{"往来单位 | 数量 | 期初余额 | 本期货款 | 本期收款 | 期末结余", "东方商场 | -5 | 560 | -75 | 75 | 410",
                              "李四超市 | 8 | 0 | 52 | 0 | 52", "王家小店 | 20 | 0 | 25 | 0 | 25", "合计 | 23 | 560 | 2 | 75 | 487"}));
    }

    // A payment or receipt of another type than 支付货款 / 收入货款 belongs to neither the opening
    // balance nor the period rows, so each period closes where the next one opens — in the detail
    // and the summary ledgers alike.
    void booksRollForward_data()
    {
        QTest::addColumn<int>("detail");
        QTest::addColumn<int>("summary");
        QTest::addColumn<QString>("partner");
        QTest::newRow("payable") << 3022 << 3024 << QStringLiteral("华丰公司");
        QTest::newRow("receivable") << 3023 << 3025 << QStringLiteral("李四超市");
    }

    void booksRollForward()
    {
        QFETCH(int, detail);
        QFETCH(int, summary);
        QFETCH(QString, partner);
        TestAccountSet set;
        ReportFixture(set.db()).business();
        const QList<QPair<QDate, QDate>> periods{
            {QDate(2025, 11, 1), QDate(2025, 12, 31)}, {QDate(2026, 1, 1), QDate(2026, 1, 31)}, {QDate(2026, 2, 1), QDate(2026, 2, 28)}};
        // Starts at 0 because the first period is expected to open with nothing owed.
        double previousClosing = 0;
        for (const auto &p : periods) {
            const ReportResult d = runLedger(set.db(), detail, ledgerPeriod(p.first, p.second, partner));
            // Column 7 is 仍欠. Row 0 is the opening row, and the last row carries the final running
            // balance.
            const double opening = d.number(0, 7);
            const double closing = d.number(d.rowCount() - 1, 7);
            QCOMPARE(opening, previousClosing);

            // The summary has the partner's line and 合计, or only 合计 when nothing concerns it yet.
            const ReportResult s = runLedger(set.db(), summary, ledgerPeriod(p.first, p.second, partner));
            // A two-row summary holds the partner's line at index 0. Otherwise only 合计 exists and
            // the expected opening and closing are taken as 0.
            const int line = s.rowCount() == 2 ? 0 : -1;
            QCOMPARE(s.text(s.rowCount() - 1, 0), QStringLiteral("合计"));
            // Columns 2 and 5 are the summary's 期初余额 and 期末结余, which must match the detail
            // ledger's first and last balances.
            QCOMPARE(line < 0 ? 0.0 : s.number(line, 2), opening);
            QCOMPARE(line < 0 ? 0.0 : s.number(line, 5), closing);
            previousClosing = closing;
        }
        // After the last period the books hold what the summary 3001 / 3002 says the partner owes.
        QCOMPARE(previousClosing, detail == 3022 ? 500.0 : 52.0);
    }
};

VELMORA_TEST(TestLedgers)
#include "tst_ledgers.moc"
