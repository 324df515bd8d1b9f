/*
 * Exercises the database layer, with a fresh TestAccountSet for each test on whichever engine
 * onPostgres selects. Query reads fields by name, maps NULLs to empty values, binds named
 * parameters that round-trip text, numbers and dates, and reports engine failures as DbError.
 * Transaction is a scope guard: leaving its scope without commit() undoes its work. A guard opened
 * inside another becomes a savepoint, counted by transactionDepth. retryTransient repeats work
 * only when it owns the outermost transaction. Cached statements, forward-only reads, column
 * defaults, refusal of a non-database file and the pinyin collation are checked too.
 */
#include "test_support.h"

#include "data/database.h"

#include <QFile>
#include <QTest>

#include <optional>

using namespace velmora;
using namespace velmora::test;

class TestDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fields are matched by name without regard to case: columns selected in lower case are read
    // back as BillType, ID and Total. next() must position the query on a row before any field is
    // read.
    void fieldsReadByNameWithoutRegardToCase()
    {
        TestAccountSet set;
        // Only three columns are given, so remark, give and makedate are left unset for the NULL
        // checks below.
        set.db().exec(QStringLiteral("insert into t_inout(billtype,id,total) values(2001,'RU1',12.5)"));
        Query q(set.db(), QStringLiteral("select billtype, id, total, remark, give, makedate from t_inout"));
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.integer(QStringLiteral("BillType")), 2001);
        QCOMPARE(q.text(QStringLiteral("ID")), QStringLiteral("RU1"));
        QCOMPARE(q.number(QStringLiteral("Total")), 12.5);
        // NULLs read as an empty text or 0.
        QCOMPARE(q.text(QStringLiteral("remark")), QString());
        // QString() compares equal to an empty string, so this line separately proves that text()
        // returns a non-null empty string.
        QVERIFY(!q.text(QStringLiteral("remark")).isNull());
        QCOMPARE(q.number(QStringLiteral("give")), 0.0);
        QVERIFY(!q.date(QStringLiteral("makedate")).isValid());
        // An unknown field name throws DbError instead of returning an empty value.
        QVERIFY_THROWS_EXCEPTION(DbError, q.value(QStringLiteral("nosuchfield")));
    }

    // The rows cover non-Latin text, quote characters and '?' that must not be taken as
    // placeholders, sums that are inexact in binary, a negative amount and a null QString.
    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("amount");
        QTest::newRow("chinese") << QStringLiteral("笔记本（大号）") << 1234567.89;
        QTest::newRow("quotes and question marks") << QStringLiteral("it's \"A?B\" ?") << 0.1;
        QTest::newRow("small fraction") << QStringLiteral("x") << 0.1 + 0.2;
        QTest::newRow("negative") << QStringLiteral("退货") << -98765.4321;
        // A null QString is bound here; the read-back expects an empty string in its place.
        QTest::newRow("empty text") << QString() << 0.0;
    }

    void valuesRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(double, amount);
        TestAccountSet set;
        // Placeholders are named with a colon; bind() returns the Query, so the calls chain up to
        // exec().
        Query ins(set.db(),
                  QStringLiteral("insert into t_inout(billtype,id,remark,total,makedate) values(2001,:id,:remark,:total,:makedate)"));
        ins.bind(QStringLiteral("id"), QStringLiteral("RU1"))
            .bind(QStringLiteral("remark"), text)
            .bind(QStringLiteral("total"), amount)
            .bind(QStringLiteral("makedate"), QDate(2026, 2, 28))
            .exec();
        Query q(set.db(), QStringLiteral("select remark, total, makedate from t_inout where id=:id"));
        q.bind(QStringLiteral("id"), QStringLiteral("RU1")).exec();
        QVERIFY(q.next());
        // A null input text is expected back as "" because text() does not yield a null string.
        QCOMPARE(q.text(QStringLiteral("remark")), text.isNull() ? QStringLiteral("") : text);
        QCOMPARE(q.number(QStringLiteral("total")), amount);
        QCOMPARE(q.date(QStringLiteral("makedate")), QDate(2026, 2, 28));
        // An empty text is stored as '' (not NULL), so equality conditions find it.
        if (text.isEmpty())
            QCOMPARE(set.count(QStringLiteral("t_inout"), QStringLiteral("remark=''")), 1);
    }

    // The engine's own wording survives in DbError::message(), which is checked by finding the
    // unknown column name in it. QFAIL is reached only if exec() does not throw.
    void engineErrorsCarryTheEngineText()
    {
        TestAccountSet set;
        try {
            Query(set.db(), QStringLiteral("select nosuchcolumn from t_inout")).exec();
            QFAIL("no error raised");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("nosuchcolumn")), qPrintable(e.message()));
        }
    }

    // An insert inside an uncommitted Transaction is visible at first (count 1). The failing
    // statement then throws before commit(), and leaving the scope undoes the insert, leaving no
    // open transaction. The second block proves the same connection still commits normally
    // afterwards.
    void transactionGuardRollsBackOnException()
    {
        TestAccountSet set;
        try {
            Transaction t(set.db());
            appendRow(set.db(), QStringLiteral("t_basedata"),
                      {{QStringLiteral("billtype"), 1005},
                       {QStringLiteral("id"), QStringLiteral("GB1")},
                       {QStringLiteral("name"), QStringLiteral("笔")}});
            QCOMPARE(set.count(QStringLiteral("t_basedata")), 1);
            // The table does not exist, so exec() throws DbError and commit() on the next line is
            // skipped.
            Query(set.db(), QStringLiteral("insert into nosuchtable values(1)")).exec();
            t.commit();
        } catch (const DbError &) {
        }
        QVERIFY(!set.db().inTransaction());
        QCOMPARE(set.count(QStringLiteral("t_basedata")), 0);

        {
            Transaction t(set.db());
            appendRow(set.db(), QStringLiteral("t_basedata"),
                      {{QStringLiteral("billtype"), 1005}, {QStringLiteral("id"), QStringLiteral("GB2")}});
            t.commit();
        }
        // The count of 1 is GB2 alone: GB1 from the first block stayed rolled back.
        QCOMPARE(set.count(QStringLiteral("t_basedata")), 1);
    }

    // A transaction begun inside another is a savepoint of it: its rollback undoes only its own work (also
    // after a failed statement, which on PostgreSQL aborts the transaction), its commit leaves the work to
    // the outer transaction, and the outer rollback undoes everything.
    void innerTransactionIsASavepoint()
    {
        TestAccountSet set;
        Database &db = set.db();
        auto add = [&](const char *id) {
            appendRow(db, QStringLiteral("t_basedata"), {{QStringLiteral("billtype"), 1005}, {QStringLiteral("id"), QLatin1String(id)}});
        };
        {
            Transaction outer(db);
            add("GB1");
            try {
                Transaction inner(db);
                add("GB2");
                // This statement fails inside the first inner guard, so that savepoint is undone
                // along with GB2 while GB1 stays in the outer transaction.
                Query(db, QStringLiteral("insert into nosuchtable values(1)")).exec();
                inner.commit();
            } catch (const DbError &) {
            }
            // The depth of 1 shows the failed inner guard has released its savepoint and only the
            // outer transaction is open.
            QCOMPARE(db.transactionDepth(), 1);
            {
                Transaction inner(db);
                add("GB3");
                inner.commit();
            }
            outer.commit();
        }
        QVERIFY(!db.inTransaction());
        // GB1 and GB3 remain, and the total of 2 confirms that GB2 was undone.
        QCOMPARE(set.scalar(QStringLiteral("select count(*) from t_basedata where id in ('GB1','GB3')")).toInt(), 2);
        QCOMPARE(set.count(QStringLiteral("t_basedata")), 2);
        {
            // This outer guard is never committed. GB4, committed only into the inner savepoint,
            // is rolled back when the outer scope ends, so the count stays 2.
            Transaction outer(db);
            {
                Transaction inner(db);
                add("GB4");
                inner.commit();
            }
        }
        QCOMPARE(set.count(QStringLiteral("t_basedata")), 2);
    }

    // A cached statement is prepared once per connection and handed out again; while one is in use the
    // same text gets a statement of its own, so nested reads never disturb each other.
    void cachedStatementsAreReused()
    {
        TestAccountSet set;
        Database &db = set.db();
        for (const char *id : {"GB1", "GB2"})
            appendRow(db, QStringLiteral("t_basedata"), {{QStringLiteral("billtype"), 1005}, {QStringLiteral("id"), QLatin1String(id)}});
        const QString sql = QStringLiteral("select id from t_basedata where billtype=:b order by id");
        // The count is compared against this baseline, so statements cached before this point do
        // not affect the result.
        const int before = db.cachedStatementCount();
        QStringList pairs;
        {
            Query outer(db, sql, Query::Cached);
            outer.bind(QStringLiteral("b"), 1005).exec();
            while (outer.next()) {
                // The same text is requested while the outer statement is still mid-read. It must
                // get a separate statement, or re-running it would reset the outer cursor. The two
                // ids crossed give four pairs.
                Query inner(db, sql, Query::Cached);
                inner.bind(QStringLiteral("b"), 1005).exec();
                while (inner.next())
                    pairs << outer.text(QStringLiteral("id")) + inner.text(QStringLiteral("id"));
            }
        }
        QCOMPARE(pairs,
                 (QStringList{QStringLiteral("GB1GB1"), QStringLiteral("GB1GB2"), QStringLiteral("GB2GB1"), QStringLiteral("GB2GB2")}));
        // Only one cache entry is added for the text, even though two statements for it were in
        // use at once.
        QCOMPARE(db.cachedStatementCount(), before + 1);
        // Each Query here ends before the next asks for the same text, so the three reads reuse
        // the cached statement and add no entry.
        for (int i = 0; i < 3; ++i) {
            Query again(db, sql, Query::Cached);
            again.bind(QStringLiteral("b"), 1005).exec();
            QVERIFY(again.next());
        }
        QCOMPARE(db.cachedStatementCount(), before + 1);
    }

    // A collision with another client (deadlock, serialization failure) is retried by whoever owns the
    // outermost transaction: alone, the work runs again and its rows are stored once; inside an open
    // transaction (a savepoint of an import's group) it runs once and the failure goes up, the outer
    // transaction unharmed, because repeating only the savepoint would keep the locks taken before it.
    void collisionsAreRetriedByTheOutermostTransaction_data()
    {
        QTest::addColumn<bool>("insideOuter");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("thrown");
        QTest::addColumn<int>("rowsAfter");
        // Alone, the work fails once, is run again and stores one row, and no error reaches the
        // caller.
        QTest::newRow("alone: tried again") << false << 2 << false << 1;
        // Inside an open transaction, the work runs once and the transient error reaches the
        // caller. The uncommitted outer then rolls back at the end of its scope, leaving zero
        // rows.
        QTest::newRow("inside a transaction: left to its owner") << true << 1 << true << 0;
    }

    void collisionsAreRetriedByTheOutermostTransaction()
    {
        QFETCH(bool, insideOuter);
        QFETCH(int, attempts);
        QFETCH(bool, thrown);
        QFETCH(int, rowsAfter);
        TestAccountSet set;
        Database &db = set.db();
        int tries = 0;
        // The work fails with a transient error only on its first try, counted by tries, and
        // commits on the second.
        auto work = [&] {
            Transaction t(db);
            appendRow(db, QStringLiteral("t_basedata"),
                      {{QStringLiteral("billtype"), 1005}, {QStringLiteral("id"), QStringLiteral("GB1")}});
            if (++tries == 1)
                throw DbError(QStringLiteral("deadlock detected"), QString(), QStringLiteral("40P01"));
            t.commit();
        };
        bool caught = false;
        {
            // std::optional lets one test body run with or without an enclosing transaction. The
            // outer guard is never committed, so its work rolls back when the block ends.
            std::optional<Transaction> outer;
            if (insideOuter)
                outer.emplace(db);
            try {
                retryTransient(db, work);
            } catch (const DbError &e) {
                caught = e.isTransient();
            }
            // After retryTransient the depth is back to what the caller had, whether the work
            // succeeded or threw.
            QCOMPARE(db.transactionDepth(), insideOuter ? 1 : 0);
        }
        QCOMPARE(tries, attempts);
        QCOMPARE(caught, thrown);
        QVERIFY(!db.inTransaction());
        QCOMPARE(set.count(QStringLiteral("t_basedata")), rowsAfter);
    }

    // t_balance columns not named in the insert default to zero, not NULL. So mustprice-inprice
    // gives 0-50 = -50 instead of NULL, and useflag reads 0.
    void columnDefaultsAreZero()
    {
        TestAccountSet set;
        set.db().exec(QStringLiteral("insert into t_balance(billtype,id,inprice) values(2003,'RR1',50)"));
        Query q(set.db(), QStringLiteral("select mustprice-inprice as owed, useflag from t_balance"));
        q.exec();
        QVERIFY(q.next());
        QVERIFY(!q.value(QStringLiteral("owed")).isNull());
        QCOMPARE(q.number(QStringLiteral("owed")), -50.0);
        QCOMPARE(q.integer(QStringLiteral("useflag")), 0);
    }

    void forwardOnlyReadsLargeResults()
    {
        TestAccountSet set;
        {
            Transaction t(set.db());
            // One prepared Query is rebound and run for each of the 2000 rows inside a single
            // transaction.
            Query ins(set.db(), QStringLiteral("insert into t_inoutd(id,name,num) values(:id,'G',:num)"));
            for (int i = 0; i < 2000; ++i)
                ins.bind(QStringLiteral("id"), QStringLiteral("D%1").arg(i)).bind(QStringLiteral("num"), double(i)).exec();
            t.commit();
        }
        Query q(set.db(), QStringLiteral("select num from t_inoutd"));
        q.setForwardOnly(true).exec();
        double sum = 0;
        int rows = 0;
        while (q.next()) {
            sum += q.number(QStringLiteral("num"));
            ++rows;
        }
        QCOMPARE(rows, 2000);
        // The nums are 0 to 1999, so the sum is 1999*2000/2 = 1999000, and every row was visited
        // exactly once in forward-only mode.
        QCOMPARE(sum, 1999.0 * 2000 / 2);
    }

    void aFileThatIsNotADatabaseIsRefused()
    {
        if (onPostgres())
            return; // a file-only concern; the server engine has no account-set file
        // A file of 4096 'x' bytes is not an SQLite database. open() must throw, leave the
        // Database closed and leave the file's bytes unchanged.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("garbage.db"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        Database db;
        QVERIFY_THROWS_EXCEPTION(DbError, db.open(ConnectionSettings::sqlite(path)));
        QVERIFY(!db.isOpen());
        QFile check(path);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray(4096, 'x'));
    }

    void pinyinCollationExistsOnBothEngines()
    {
        // The names are inserted in reverse order. The query only runs if a collation named pinyin
        // exists, and ascending order must return 'a' first.
        TestAccountSet set;
        set.db().exec(QStringLiteral("insert into t_basedata(billtype,id,name) values(1005,'G1','b')"));
        set.db().exec(QStringLiteral("insert into t_basedata(billtype,id,name) values(1005,'G2','a')"));
        Query q(set.db(), QStringLiteral("select name from t_basedata order by name collate pinyin"));
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.text(QStringLiteral("name")), QStringLiteral("a"));
    }
};

VELMORA_TEST(TestDatabase)
#include "tst_database.moc"
