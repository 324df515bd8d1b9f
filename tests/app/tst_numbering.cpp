/*
 * Checks NextBillNumber, which draws bill numbers through the t_seqn table. A number is the
 * prefix, the date as yymmdd and a sequence of at least five digits. The sequence restarts for
 * another code and prefix and on a new day. init pins the clock with setToday before each test and
 * cleanup clears it. The draw joins the caller's transaction, so a rollback gives the number out
 * again, and two concurrent clients never receive the same number.
 */
#include "test_support.h"

#include "app/clock.h"
#include "app/numbering.h"

#include <QTest>
#include <QThread>
#include <atomic>

using namespace velmora;
using namespace velmora::test;

class TestNumbering : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setToday(QDate(2026, 12, 12)); }
    // An invalid QDate clears the override, so later tests see the real clock.
    void cleanup() { setToday(QDate()); }

    void firstAndNextNumberOfADay()
    {
        TestAccountSet set;
        // RU, then 261212 for 2026-12-12, then 00001. The first draw also stores seqn 1 and the
        // name in t_seqn.
        QCOMPARE(NextBillNumber(QStringLiteral("2001"), QStringLiteral("进货单"), QStringLiteral("RU")), QStringLiteral("RU26121200001"));
        QCOMPARE(set.scalar(QStringLiteral("select seqn from t_seqn where billtype=2001 and prefix='RU'")).toInt(), 1);
        QCOMPARE(set.scalar(QStringLiteral("select name from t_seqn where billtype=2001")).toString(), QStringLiteral("进货单"));
        QCOMPARE(NextBillNumber(QStringLiteral("2001"), QStringLiteral("进货单"), QStringLiteral("RU")), QStringLiteral("RU26121200002"));
        QCOMPARE(set.scalar(QStringLiteral("select seqn from t_seqn where billtype=2001 and prefix='RU'")).toInt(), 2);
        // Another code and prefix starts its own sequence; so does the next day.
        QCOMPARE(NextBillNumber(QStringLiteral("9201"), QStringLiteral("进货退换单"), QStringLiteral("RT")),
                 QStringLiteral("RT26121200001"));
        setToday(QDate(2026, 12, 13));
        QCOMPARE(NextBillNumber(QStringLiteral("2001"), QStringLiteral("进货单"), QStringLiteral("RU")), QStringLiteral("RU26121300001"));
        QCOMPARE(set.count(QStringLiteral("t_seqn")), 3);
    }

    // A row already at 99999 for that day is seeded, so the next number widens to six digits,
    // 100000, instead of wrapping.
    void sixDigitsAfter99999()
    {
        TestAccountSet set;
        set.db().exec(
            QStringLiteral("insert into t_seqn(billtype,name,prefix,seqndate,seqn) values(2002,'销售出库单','SU','261212',99999)"));
        QCOMPARE(NextBillNumber(QStringLiteral("2002"), QStringLiteral("销售出库单"), QStringLiteral("SU")),
                 QStringLiteral("SU261212100000"));
    }

    // The first draw ends with its transaction uncommitted, and the second ends by an exception.
    // Both are rolled back.
    void rollbackReissuesTheNumber()
    {
        TestAccountSet set;
        {
            Transaction t(set.db());
            QCOMPARE(NextBillNumber(QStringLiteral("2001"), QStringLiteral("进货单"), QStringLiteral("RU")),
                     QStringLiteral("RU26121200001"));
        }
        try {
            Transaction t(set.db());
            NextBillNumber(QStringLiteral("2001"), QStringLiteral("进货单"), QStringLiteral("RU"));
            throw std::runtime_error("save failed");
        } catch (const std::runtime_error &) {
        }
        QVERIFY(!set.db().inTransaction());
        // Getting 00001 again proves that neither earlier draw was kept.
        QCOMPARE(NextBillNumber(QStringLiteral("2001"), QStringLiteral("进货单"), QStringLiteral("RU")), QStringLiteral("RU26121200001"));
    }

    // Two clients drawing numbers at the same time never get the same one.
    void concurrentClientsNeverCollide()
    {
        TestAccountSet set;
        const ConnectionSettings settings = set.settings();
        const int perClient = 40;
        QStringList numbers[2];
        std::atomic<int> failures{0};
        // Each thread opens its own Database from the same settings, acting as a separate client.
        // A DbError is counted, not allowed to escape the thread, so the main thread can assert
        // that there were none.
        auto worker = [&](int k) {
            Database db;
            db.open(settings);
            for (int i = 0; i < perClient; ++i) {
                try {
                    Transaction t(db);
                    // This overload draws on the given connection, inside that thread's own
                    // transaction.
                    numbers[k] << NextBillNumber(db, QStringLiteral("2001"), QStringLiteral("进货单"), QStringLiteral("RU"));
                    t.commit();
                } catch (const DbError &) {
                    ++failures;
                }
            }
        };
        std::unique_ptr<QThread> a(QThread::create(worker, 0));
        std::unique_ptr<QThread> b(QThread::create(worker, 1));
        a->start();
        b->start();
        a->wait();
        b->wait();
        QCOMPARE(failures.load(), 0);
        QStringList all = numbers[0] + numbers[1];
        QCOMPARE(all.size(), 2 * perClient);
        // The size staying at 80 after duplicates are removed proves that every number is unique.
        // A final seqn of 80 shows that no draw was skipped.
        all.removeDuplicates();
        QCOMPARE(all.size(), 2 * perClient);
        QCOMPARE(set.scalar(QStringLiteral("select seqn from t_seqn where billtype=2001")).toInt(), 2 * perClient);
    }
};

VELMORA_TEST(TestNumbering)
#include "tst_numbering.moc"
