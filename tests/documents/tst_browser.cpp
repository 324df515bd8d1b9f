/*
 * Exercises the document browser: its lists, totals, condition text, name filter, command rights
 * and condition layouts, each test on a fresh DocumentSet. Documents are seeded through saveOk. A
 * where-clause is built with BuildCondition from a ConditionInput, usually one from
 * defaultConditionInput, and runBrowserList runs it on the set's session. The returned rows are
 * then compared with what the saved Document reports. Session fields such as DrillDownFilter and
 * CurrentOperator are set directly, which steers browserCondition and the rights checks.
 */
#include "document_fixture.h"

#include "documents/browser.h"
#include "documents/date_condition.h"
#include "security/rights.h"

using namespace velmora;
using namespace velmora::test;

// Each slot makes its own DocumentSet, so no test depends on rows or rights left by another.
class TestBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every code lists its saved documents with the columns its form writes back, so a row read from the
    // database and the row a form writes after saving are the same.
    void listRowsMatchSavedHeaders_data()
    {
        QTest::addColumn<int>("code");
        // Row names are the codes themselves; each code below gets one row.
        for (int code : {2001, 9201, 2002, 9202, 2003, 2004, 2012, 8002, 8003, 8004})
            QTest::newRow(qPrintable(QString::number(code))) << code;
    }

    void listRowsMatchSavedHeaders()
    {
        QFETCH(int, code);
        DocumentSet set;
        // The partner name holds an apostrophe, so the later filter on it also checks that the
        // condition quotes text. Codes without a partner get an empty name.
        Document d = newDocument(code, hasPartner(code) ? QStringLiteral("往来'甲") : QString());
        // Code 2012 needs a transfer line with a source and a target warehouse; every other code
        // that has lines gets a plain goods line.
        if (hasLines(code))
            d.lines << (code == 2012
                            ? transferLine(QStringLiteral("台灯"), QStringLiteral("2"), QStringLiteral("3.5"), QStringLiteral("A库"),
                                           QStringLiteral("B库"))
                            : goodsLine(QStringLiteral("台灯"), QStringLiteral("2"), QStringLiteral("3.5"), QStringLiteral("A库")));
        // Every header field is filled whatever the code, so each column headerValues returns has
        // a value to carry. The remark's question mark must come back unchanged in the listed row.
        d.type = code == 2003 ? QStringLiteral("收入货款") : QStringLiteral("支付货款");
        d.amount = QStringLiteral("12.25");
        d.settled = QStringLiteral("1.5");
        d.voucher = QStringLiteral("V1");
        d.purpose = QStringLiteral("门店");
        d.remark = QStringLiteral("备注?问号");
        QVERIFY(!set.saveOk(d).isEmpty());
        // Another kind in the same period is not listed.
        Document other = newDocument(code == 8004 ? 8003 : 8004, QStringLiteral("别人"));
        QVERIFY(!set.saveOk(other).isEmpty());

        ConditionInput in = defaultConditionInput(code);
        // The later single-row check relies on this default period spanning the saved document's
        // date.
        QCOMPARE(in.from, QDate(2026, 3, 1));
        QCOMPARE(in.to, QDate(2026, 3, 15));
        const QList<QStringList> rows = runBrowserList(set.session(), code, BuildCondition(set.session(), code, in));
        // Exactly one row shows that the other kind is excluded; the next two checks tie that row
        // to the form's header values and to the browser's captions.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0], d.headerValues());
        QCOMPARE(rows[0].size(), browserCaptions(code).size());

        // Filters on the first list (quote included) and a period that excludes the document.
        if (conditionLayout(code).show1) {
            in.text1 = QStringLiteral("往来'甲");
            QCOMPARE(runBrowserList(set.session(), code, BuildCondition(set.session(), code, in)).size(), 1);
            in.text1 = QStringLiteral("往来"); // a part of the name finds it
            QCOMPARE(runBrowserList(set.session(), code, BuildCondition(set.session(), code, in)).size(), 1);
            in.text1 = QStringLiteral("往来乙");
            QCOMPARE(runBrowserList(set.session(), code, BuildCondition(set.session(), code, in)).size(), 0);
            in.text1.clear();
        }
        // Moving the start past the document's date must leave the list empty; the drill-down
        // below relies on that empty list.
        in.from = QDate(2026, 3, 11);
        QCOMPARE(runBrowserList(set.session(), code, BuildCondition(set.session(), code, in)).size(), 0);

        // Drill-down: a report's filter replaces the window's condition.
        set.session().DrillDownFilter = QStringLiteral(" where \"单号\"=") + sqlQuote(d.id);
        // browserCondition puts the drill-down filter in place of the built condition, so the
        // document is found although the period in 'in' excludes it.
        QCOMPARE(runBrowserList(set.session(), code, browserCondition(set.session(), BuildCondition(set.session(), code, in))).size(), 1);
    }

    void totals_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("touched");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("settled");
        // Worked totals: the amount column (index 4) sums 30.25 + 10.25 = 40.5, and the settled
        // column (index 5) sums 10 + 2 = 12. The blank third row still adds its settled 2.
        QTest::newRow("purchase") << 2001 << true << "40.5"
                                  << "12";
        QTest::newRow("sales return") << 9202 << true << "40.5"
                                      << "12";
        // A receipt totals the amount the same way, but its settled total stays "0" whatever the
        // column holds.
        QTest::newRow("receipt") << 2003 << true << "40.5"
                                 << "0";
        // Transfers and opening payables are not touched by totals: both values are empty strings,
        // not zeros.
        QTest::newRow("transfer") << 2012 << false << ""
                                  << "";
        QTest::newRow("opening payable") << 8004 << false << ""
                                         << "";
    }

    void totals()
    {
        QFETCH(int, code);
        const QList<QStringList> rows = {
            {"A", "", "", "", "30.25", "10", ""},
            {"B", "", "", "", "10.25", "", ""},
            {"", "", "", "", "", "2", ""},
        };
        const BrowserTotals t = browserTotals(code, rows);
        QTEST(t.touched, "touched");
        QTEST(t.amount, "amount");
        QTEST(t.settled, "settled");
        // With no rows, a touched code reports "0" and an untouched code an empty string.
        QCOMPARE(browserTotals(code, {}).amount, t.touched ? QStringLiteral("0") : QString());
    }

    // The browser's name filter finds the documents of every partner whose name the typed text matches
    // as the pick lists match it: a part of the name, the pinyin initials, the full pinyin. A name of
    // the list filters on itself alone, even when it is part of another name.
    void nameFilterMatchesPartsAndPinyin_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("partners");
        // Seeded partners are 联想供应商, 华为, 华为数码 and 北京联想; each row lists which of them must appear.
        QTest::newRow("part of two names") << 2001 << "联想" << QStringList{"北京联想", "联想供应商"};
        QTest::newRow("pinyin initials") << 2001 << "lxgys" << QStringList{"联想供应商"};
        QTest::newRow("initials, part") << 2001 << "hw" << QStringList{"华为", "华为数码"};
        QTest::newRow("full pinyin") << 2001 << "huawei" << QStringList{"华为", "华为数码"};
        // Typing a full list name matches only that name, though 华为数码 also contains it.
        QTest::newRow("a list name alone") << 2001 << "华为" << QStringList{"华为"};
        QTest::newRow("nothing matches") << 2001 << "xyz" << QStringList{};
        // A sales code matches customers by the same rules, here the shared initials of two names.
        QTest::newRow("customers of sales bills") << 2002 << "lx" << QStringList{"北京联想", "联想供应商"};
        QTest::newRow("receipts by partner") << 2003 << "bj" << QStringList{"北京联想"};
    }

    void nameFilterMatchesPartsAndPinyin()
    {
        QFETCH(int, code);
        QFETCH(QString, typed);
        QFETCH(QStringList, partners);
        DocumentSet set;
        for (const QString &name :
             {QStringLiteral("联想供应商"), QStringLiteral("华为"), QStringLiteral("华为数码"), QStringLiteral("北京联想")}) {
            Document d = newDocument(code, name);
            if (hasLines(code))
                d.lines << goodsLine(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("A库"));
            // Every document gets 收入货款 as its type; it is the one item the receipt layout's second
            // list offers.
            d.type = QStringLiteral("收入货款");
            d.amount = QStringLiteral("5");
            QVERIFY(!set.saveOk(d).isEmpty());
        }
        ConditionInput in = defaultConditionInput(code);
        in.text1 = typed;
        QStringList found;
        // Receipts put the partner in column 2 and the other codes tested here put it in column 3.
        const int partnerColumn = code == 2003 ? 2 : 3;
        for (const QStringList &row : runBrowserList(set.session(), code, BuildCondition(set.session(), code, in)))
            found << row.at(partnerColumn);
        // Both lists are sorted, so the list's own row order does not affect the comparison.
        found.sort();
        partners.sort();
        QCOMPARE(found, partners);
    }

    void conditionText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QString>("text2");
        QTest::addColumn<QString>("expected");
        // D1 and D2 are placeholders; each is replaced below by the dialect's date literal, so one
        // expected text fits either database.
        const QString range = QStringLiteral(" and \"交易日期\">=D1 and \"交易日期\"<=D2");
        // The apostrophe in O'Neil must come out doubled inside the quoted literal.
        QTest::newRow("purchase with both") << 2001 << "O'Neil"
                                            << "门店" << (" where 1=1 " + range + " and \"供货单位\"='O''Neil' and \"用途\"='门店'");
        QTest::newRow("sale, empty lists") << 9202 << ""
                                           << "" << (" where 1=1 " + range);
        QTest::newRow("payment") << 2004 << "甲"
                                 << "运费" << (" where 1=1 " + range + " and \"往来单位\"='甲' and \"支出类型\"='运费'");
        // A transfer ignores both lists, so only the period is left.
        QTest::newRow("transfer ignores lists") << 2012 << "甲"
                                                << "乙" << (" where 1=1 " + range);
        // The purchase report keeps only the first list, under the 往来单位 column.
        QTest::newRow("purchase report") << 3010 << "甲"
                                         << "乙" << (" where 1=1 " + range + " and \"往来单位\"='甲'");
        // The ranking code starts without " where 1=1 " and ignores both texts it is given.
        QTest::newRow("ranking starts empty") << 3006 << "按类别"
                                              << "文具" << range;
        // The expense report filters on makedate instead of 交易日期 and has no where keyword.
        QTest::newRow("expense report by makedate") << 3018 << ""
                                                    << "" << QString(" and makedate>=D1 and makedate<=D2");
    }

    void conditionText()
    {
        QFETCH(int, code);
        QFETCH(QString, expected);
        DocumentSet set;
        // A default ConditionInput with explicit bounds: this test does not read from
        // defaultConditionInput.
        ConditionInput in;
        in.from = QDate(2026, 2, 1);
        in.to = QDate(2026, 2, 28);
        QFETCH(QString, text1);
        QFETCH(QString, text2);
        in.text1 = text1;
        in.text2 = text2;
        // The dialect comes from the set's database, so the literals match the backend this run
        // uses.
        const Dialect &d = set.db().dialect();
        expected.replace(QStringLiteral("D1"), d.dateLiteral(QStringLiteral("2026-02-01")));
        expected.replace(QStringLiteral("D2"), d.dateLiteral(QStringLiteral("2026-02-28")));
        QCOMPARE(BuildCondition(set.session(), code, in), expected);
    }

    // 3009 keeps a warehouse or goods name only when it names a list entry, in the entry's spelling.
    void goodsMovementNamesListEntries()
    {
        DocumentSet set;
        set.openingStock(QStringLiteral("Lamp"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("Main"));
        ConditionInput in = defaultConditionInput(3009);
        // Upper-case MAIN must be rewritten to the stored spelling Main. The goods name desk names
        // no list entry and is cleared, because BuildCondition changes 'in' in place.
        in.text1 = QStringLiteral("MAIN");
        in.text2 = QStringLiteral("desk");
        const QString w = BuildCondition(set.session(), 3009, in);
        // For 3009 the condition starts with the makedate range and has no where keyword.
        QVERIFY(w.startsWith(QStringLiteral(" and makedate>=")));
        QCOMPARE(in.text1, QStringLiteral("Main"));
        QCOMPARE(in.text2, QString());
    }

    // Each command asks for its own right kind on the browser's code.
    void commandRights_data()
    {
        QTest::addColumn<QString>("operatorName");
        QTest::addColumn<QString>("priority");
        // Priority digits are read by position: 0 new, 1 modify, 2 delete, 3 search, and the
        // eighth digit (index 7) the cost column. The seven-digit default therefore leaves cost
        // off.
        QTest::addColumn<QList<bool>>("allowed"); // 新增, 修改, 删除, 查找, cost column on 2002
        QTest::newRow("default rights") << "李四"
                                        << "1111111" << QList<bool>{true, true, true, true, false};
        QTest::newRow("search only") << "李四"
                                     << "00010000" << QList<bool>{false, false, false, true, false};
        QTest::newRow("delete and cost") << "李四"
                                         << "00100001" << QList<bool>{false, false, true, false, true};
        // The super user gets every right even with all digits zero.
        QTest::newRow("super user") << "超级用户"
                                    << "00000000" << QList<bool>{true, true, true, true, true};
    }

    void commandRights()
    {
        QFETCH(QString, operatorName);
        QFETCH(QString, priority);
        QFETCH(QList<bool>, allowed);
        DocumentSet set;
        CreateDefaultRights(set.db(), QStringLiteral("李四"));
        // Only 2002 and 9201 rows are rewritten, so 2001 keeps the default rights that
        // CreateDefaultRights gave.
        Query q(set.db(), QStringLiteral("update t_right set priority=:p where empid='李四' and billtype in (2002,9201)"));
        q.bind(QStringLiteral("p"), priority).exec();
        set.session().CurrentOperator = operatorName;
        const QList<BrowserCommand> commands = {BrowserCommand::New, BrowserCommand::Modify, BrowserCommand::Delete,
                                                BrowserCommand::Search};
        for (int i = 0; i < commands.size(); ++i) {
            QCOMPARE(browserCommandAllowed(set.session(), 2002, commands[i]), allowed[i]);
            // Another code keeps its own rights.
            QCOMPARE(browserCommandAllowed(set.session(), 2001, commands[i]), i < 4);
        }
        QCOMPARE(costColumnVisible(set.session(), 2002), allowed[4]);
        // Code 9202's cost column follows the same rights as 2002's in every row.
        QCOMPARE(costColumnVisible(set.session(), 9202), allowed[4]);
        // Code 9201 never shows a cost column, not even for the super user.
        QVERIFY(!costColumnVisible(set.session(), 9201));
    }

    void conditionLayouts()
    {
        DocumentSet set;
        const ConditionLayout receipt = conditionLayout(2003);
        QCOMPARE(receipt.label1, QStringLiteral("往来单位:"));
        QCOMPARE(receipt.label2, QStringLiteral("收入类型:"));
        QVERIFY(receipt.showAmountTotal && !receipt.showSettledTotal);
        QCOMPARE(conditionItems(set.session(), receipt.source2), QStringList{QStringLiteral("收入货款")});
        const ConditionLayout bill = conditionLayout(9201);
        QVERIFY(bill.showAmountTotal && bill.showSettledTotal);
        QCOMPARE(bill.label2, QStringLiteral("用    途:"));
        const ConditionLayout ranking = conditionLayout(3006);
        QVERIFY(ranking.show1 && !ranking.show2 && ranking.secondFollowsCategoryKind);
        // The ranking's first list offers five items whatever the account holds, and its default
        // is 按货品.
        QCOMPARE(conditionItems(set.session(), ranking.source1).size(), 5);
        QCOMPARE(defaultConditionInput(3006).text1, QStringLiteral("按货品"));
        QVERIFY(!conditionLayout(8003).show1);

        // Code 2001 is given the purpose 门店 and code 2002 the purpose 批发; only the first must
        // reach the 9201 layout's second list.
        Document d = newDocument(2001, QStringLiteral("甲"),
                                 {goodsLine(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("1"), QString())});
        d.purpose = QStringLiteral("门店");
        set.saveOk(d);
        Document s = newDocument(2002, QStringLiteral("乙"),
                                 {goodsLine(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("1"), QString())});
        s.purpose = QStringLiteral("批发");
        set.saveOk(s);
        QCOMPARE(conditionItems(set.session(), bill.source2), QStringList{QStringLiteral("门店")});
        // The sales layout's first list offers only the partner of the 2002 document, not the 2001
        // supplier.
        QCOMPARE(conditionItems(set.session(), conditionLayout(2002).source1), QStringList{QStringLiteral("乙")});
    }
};

VELMORA_TEST(TestBrowser)
#include "tst_browser.moc"
