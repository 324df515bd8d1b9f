/*
 * Checks generated account sets against the save path and the integrity check. A planner built
 * from a small seeded scale yields documents one at a time, and they go through the import path
 * into one set, while the generator writes the same scale straight into a second set. The two sets
 * are then compared table by table through tableRows, which dumps each table as text in a fixed
 * column order. The integrity checker must report nothing on a generated set, and it must name
 * each kind of damage that is injected by SQL afterwards.
 */
#include "document_fixture.h"

#include "account_generator.h"
#include "documents/browser.h"
#include "documents/demo_data.h"
#include "documents/document_import.h"
#include "documents/integrity.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// The fixed seed and small counts make the planner and the generator produce the same documents,
// provided both get this same scale; the save test needs all ten kinds and more than 150 lines to
// come out of it.
PlanScale smallScale()
{
    PlanScale s;
    s.goods = 40;
    s.suppliers = 5;
    s.customers = 6;
    s.warehouses = 3;
    s.handlers = 3;
    s.categories = 4;
    s.goodsDocuments = 70;
    s.moneyDocuments = 16;
    s.linesMin = 1;
    s.linesMax = 6;
    s.from = QDate(2026, 1, 1);
    s.to = QDate(2026, 2, 15);
    s.seed = 7;
    return s;
}

// Every row of a table as text, in a fixed order, NULL told apart from an empty text.
QStringList tableRows(Database &db, const QString &table)
{
    // A condition that is never true returns no rows but still reports the column count, so the
    // order below can name every column by position without knowing the table's column names.
    Query shape(db, QStringLiteral("select * from ") + table + QStringLiteral(" where 1<>1"));
    shape.exec();
    QStringList order;
    for (int c = 1; c <= shape.columnCount(); ++c)
        order << QString::number(c);
    // Ordering by every column position (1,2,…,n) makes the row order independent of insertion
    // order, so two sets holding the same rows compare equal even if they were written in a
    // different sequence.
    Query q(db, QStringLiteral("select * from ") + table + QStringLiteral(" order by ") + order.join(QLatin1Char(',')));
    q.exec();
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int c = 0; c < q.columnCount(); ++c) {
            const QVariant v = q.value(c);
            // The marker keeps a NULL cell distinct from an empty text, which toString alone would
            // turn into the same empty string.
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

class TestGeneratedSets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The save test moves today to each document's date; resetting it to a null date after every
    // function keeps the next test from inheriting that date.
    void cleanup() { setToday(QDate()); }

    // The benchmark's generator writes, row for row, what saving the same documents one by one writes.
    void generatorWritesWhatTheSavePathWrites()
    {
        TestAccountSet saved;
        saved.session().CurrentOperator = QStringLiteral("超级用户");
        saved.session().lists().LoadLookupLists(saved.db());
        DocumentPlanner planner(smallScale());
        Document doc;
        QSet<int> kinds;
        int count = 0;
        SaveOptions options;
        // Remembering sale prices is switched off for these saves.
        options.rememberSalePrices = false;
        while (planner.next(doc)) {
            // Today follows each planned document, so anything the save stamps from the current
            // date matches what the generator writes for that document.
            setToday(doc.date);
            kinds << doc.code;
            const ImportResult r = importDocument(saved.session(), doc, true, options);
            QVERIFY2(r.ok, qPrintable(r.message));
            ++count;
        }
        // The plan must reach all ten kinds (the same codes the demo test lists) and more than 150
        // lines, or the comparison below would leave kinds unexercised.
        QCOMPARE(kinds.size(), 10);
        QVERIFY(saved.count(QStringLiteral("t_inoutd")) > 150);

        TestAccountSet direct;
        generateAccountSet(direct.db(), smallScale(), QStringLiteral("超级用户"));
        // Each table is compared in full, and a single differing cell fails the test with both row
        // lists shown.
        for (const char *table : {"t_basedata", "t_inout", "t_inoutd", "t_balance", "t_stock", "t_seqn", "t_stocksum"}) {
            const QString t = QLatin1String(table);
            QCOMPARE(tableRows(direct.db(), t), tableRows(saved.db(), t));
        }
        QCOMPARE(checkAccountSet(direct.db()), QStringList());
    }

    // The demo: every document kind through the save path, goods in categories, a sound account set.
    void demoAccountSetIsSound()
    {
        TestAccountSet set;
        set.session().CurrentOperator = QStringLiteral("超级用户");
        set.session().lists().LoadLookupLists(set.db());
        const int saved = fillPlannedAccountSet(set.session(), smallScale());
        QVERIFY(saved > 40);
        for (int code : {2001, 9201, 2002, 9202, 2003, 2004, 2012, 8002, 8003, 8004})
            QVERIFY2(!runBrowserList(set.session(), code, QString()).isEmpty(), qPrintable(QString::number(code)));
        // No goods record (billtype 1005) may be left without a type, and there must be exactly 4
        // records of billtype 1013, the same as the scale's four categories.
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1005 and (type is null or type='')")), 0);
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1013")), 4);
        QCOMPARE(checkAccountSet(set.db()), QStringList());
    }

    // Each kind of damage is found.
    void integrityFindings_data()
    {
        // Each row pairs an SQL statement that damages a sound set with a text fragment. The
        // findings are joined before matching, so the fragment may appear in any one of them.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("finding");
        QTest::newRow("balance row lost") << "delete from t_balance where billtype=2002"
                                          << "条往来账记录，应为 1 条";
        QTest::newRow("stock changed") << "update t_stock set num=num+1"
                                       << "单据合计为";
        // Giving the last sale the number of the first purchase leaves one number on two
        // documents.
        QTest::newRow("number used twice") << "update t_inout set id=(select min(id) from t_inout where billtype=2001) where id=(select "
                                              "max(id) from t_inout where billtype=2002)"
                                           << "被使用了";
        QTest::newRow("goods record missing") << "delete from t_basedata where billtype=1005"
                                              << "的货品“";
        QTest::newRow("line without its document") << "delete from t_inout where billtype=9201"
                                                   << "的明细没有对应的单据";
    }

    void integrityFindings()
    {
        QFETCH(QString, damage);
        QFETCH(QString, finding);
        TestAccountSet set;
        generateAccountSet(set.db(), smallScale(), QStringLiteral("超级用户"));
        // The set is first checked clean, so any finding afterwards comes from the damage alone.
        QCOMPARE(checkAccountSet(set.db()), QStringList());
        set.db().exec(damage);
        const QStringList findings = checkAccountSet(set.db());
        QVERIFY(!findings.isEmpty());
        QVERIFY2(findings.join(QLatin1Char('\n')).contains(finding), qPrintable(findings.join(QLatin1Char('\n'))));
    }
};

VELMORA_TEST(TestGeneratedSets)
#include "tst_generated_sets.moc"
