/*
 * Tests StatementBatch and the free function positionalParameters, which rewrites :name parameters
 * as $n numbers. Statements are appended with their named values, and append returns an index that
 * rows() later uses to read that statement's result as text cells. Transaction::commitWith(batch)
 * runs the batch and commits; a failing statement throws DbError and leaves nothing of the
 * transaction behind. Round trips are measured as differences of db.stats(). Exact counts are
 * asserted only on PostgreSQL, while the other engine is expected to report zero in the savepoint
 * test.
 */
#include "test_support.h"

#include "data/database.h"
#include "data/statement_batch.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

class TestStatementBatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Named parameters become libpq's numbers; what only looks like one is left alone.
    void positionalParameters_data()
    {
        // Each row gives the input SQL, the rewritten SQL, and the parameter names in the order
        // they received their numbers.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("in order") << "insert into t(a,b) values(:a,:b)"
                                  << "insert into t(a,b) values($1,$2)" << QStringList{"a", "b"};
        // Numbers follow first appearance: price is $1 both times, and name, the next new name,
        // becomes $2.
        QTest::newRow("a name used twice keeps its number") << "update t set p=:price,v=:price*num where n=:name"
                                                            << "update t set p=$1,v=$1*num where n=$2" << QStringList{"price", "name"};
        // x::int is a cast and ':no' sits inside a string literal, so neither counts as a
        // parameter.
        QTest::newRow("cast and quoted colon") << "select x::int,':no' from t where a=:a"
                                               << "select x::int,':no' from t where a=$1" << QStringList{"a"};
        // The doubled quote must not end the literal early; otherwise :no would be taken as a
        // parameter.
        QTest::newRow("doubled quote inside a text") << "select 'it''s :no' where b=:b"
                                                     << "select 'it''s :no' where b=$1" << QStringList{"b"};
        // Double-quoted identifiers and -- comments up to the newline are skipped. Names may hold
        // digits and underscores, as c_1 shows.
        QTest::newRow("quoted name and comment") << "select \":no\" -- :nor this\nfrom t where c=:c_1"
                                                 << "select \":no\" -- :nor this\nfrom t where c=$1" << QStringList{"c_1"};
    }
    void positionalParameters()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        QStringList found;
        // found receives the distinct names in number order, so a name's index plus one is its $
        // number.
        QCOMPARE(velmora::positionalParameters(sql, &found), expected);
        QCOMPARE(found, names);
    }

    // Every statement runs in order with its own values; rows come back per statement; on PostgreSQL
    // the whole batch with its commit is one round trip.
    void runsInOrderAndReturnsRows()
    {
        TestAccountSet set;
        Database &db = set.db();
        // The double column type comes from the dialect, so the same table definition works on
        // both engines.
        db.exec(QStringLiteral("create table t_batch (k integer, name varchar(20), num ") + db.dialect().doubleType()
                + QStringLiteral(", note varchar(20))"));
        Transaction t(db);
        const DbStats before = db.stats();
        StatementBatch batch(db);
        // The name holds a single quote and note is a null QVariant. Both must come back unchanged
        // in the rows read below.
        batch.append(QStringLiteral("insert into t_batch(k,name,num,note) values(:k,:name,:num,:note)"),
                  {{QStringLiteral("k"), 1}, {QStringLiteral("name"), QStringLiteral("晨光'笔")}, {QStringLiteral("num"), 0.1},
                   {QStringLiteral("note"), QVariant()}});
        // Inserts one row per element of the JSON array bound to :rows, with k = r.ord+1. The
        // first element comes back with k 2, so ord counts from 1.
        batch.append(QStringLiteral("insert into t_batch(k,name,num,note) select r.ord+1,r.name,r.num,r.note from %1 r")
                      .arg(db.dialect().jsonRows(QStringLiteral(":rows"), {QStringLiteral("name"), QStringLiteral("num#"), QStringLiteral("note")})),
                  {{QStringLiteral("rows"), QStringLiteral("[[\"本子\",2.5,null],[\"\",1e-7,\"备注\"]]")}});
        // Keeps the index that append returns, so this statement's rows can be read after the
        // commit.
        const int read = batch.append(QStringLiteral("select k,name,num,note from t_batch where k>=:from order by k"), {{QStringLiteral("from"), 1}});
        t.commitWith(batch);
        if (onPostgres())
            QCOMPARE(db.stats() - before, (DbStats{6, 1})); // begin, the maintenance lock, three statements, the commit
        // Rows are read after commitWith, so the batch still holds its results once the
        // transaction has ended.
        const QList<QStringList> rows = batch.rows(read);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).at(1), QStringLiteral("晨光'笔"));
        QCOMPARE(rows.at(0).at(2).toDouble(), 0.1);
        QVERIFY(rows.at(0).at(3).isNull());
        // Second row: k is 1+1=2, and num 2.5 comes back as the text "2.5" with the null note as
        // QString().
        QCOMPARE(rows.at(1), (QStringList{QStringLiteral("2"), QStringLiteral("本子"), QStringLiteral("2.5"), QString()}));
        QCOMPARE(rows.at(2).at(1), QString());
        QCOMPARE(rows.at(2).at(2).toDouble(), 1e-7);
        QCOMPARE(rows.at(2).at(3), QStringLiteral("备注"));
        // commitWith ends the transaction, so the Transaction object has nothing left to do when
        // it leaves scope.
        QCOMPARE(db.inTransaction(), false);
        QCOMPARE(set.count(QStringLiteral("t_batch")), 3);
    }

    // A statement that fails in the middle: the failure is thrown, nothing of the transaction stays,
    // and the connection goes on working.
    void failureRollsBackTheWholeTransaction()
    {
        TestAccountSet set;
        Database &db = set.db();
        db.exec(QStringLiteral("create table t_batch (k integer not null)"));
        // The Transaction lives inside the try, so its destructor runs during unwinding, before
        // the checks after the catch.
        try {
            Transaction t(db);
            StatementBatch batch(db);
            batch.append(QStringLiteral("insert into t_batch(k) values(:k)"), {{QStringLiteral("k"), 1}});
            // This statement fails. The k=1 row from the statement before it must not survive.
            batch.append(QStringLiteral("insert into t_nosuchtable(k) values(:k)"), {{QStringLiteral("k"), 2}});
            batch.append(QStringLiteral("insert into t_batch(k) values(:k)"), {{QStringLiteral("k"), 3}});
            t.commitWith(batch);
            QFAIL("the batch did not fail");
        } catch (const DbError &e) {
            // DbError::message carries the engine's text, which names the missing table.
            QVERIFY2(e.message().contains(QStringLiteral("t_nosuchtable")), qPrintable(e.message()));
        }
        QCOMPARE(db.inTransaction(), false);
        // A count of 0 proves the first insert was rolled back with the rest.
        QCOMPARE(set.count(QStringLiteral("t_batch")), 0);
        // The same connection must accept a new transaction and batch after the failure.
        Transaction t(db);
        StatementBatch again(db);
        again.append(QStringLiteral("insert into t_batch(k) values(:k)"), {{QStringLiteral("k"), 4}});
        t.commitWith(again);
        QCOMPARE(set.count(QStringLiteral("t_batch")), 1);
    }

    // Transaction commands travel with the next statement: a transaction or savepoint that sends
    // nothing costs no round trip, and one that does costs none of its own.
    void transactionCommandsCostNoRoundTripOfTheirOwn()
    {
        TestAccountSet set;
        Database &db = set.db();
        db.exec(QStringLiteral("create table t_batch (k integer not null)"));
        DbStats before = db.stats();
        {
            // Outer and inner commit with no statement between them, so nothing is sent and the
            // round-trip difference is zero.
            Transaction outer(db);
            {
                Transaction inner(db);
                inner.commit();
            }
            outer.commit();
        }
        QCOMPARE((db.stats() - before).roundTrips, 0);
        before = db.stats();
        {
            Transaction outer(db);
            Transaction inner(db);
            db.exec(QStringLiteral("insert into t_batch(k) values(1)"));
            inner.commit();
            outer.commit();
        }
        QCOMPARE((db.stats() - before).roundTrips, onPostgres() ? 2 : 0); // begin+savepoint+insert, release+commit
        QCOMPARE(set.count(QStringLiteral("t_batch")), 1);
        // A savepoint rolled back after it was sent leaves the outer transaction's work.
        {
            Transaction outer(db);
            db.exec(QStringLiteral("insert into t_batch(k) values(2)"));
            {
                // Inner leaves scope without commit, so its savepoint is rolled back after the
                // insert of 3 was already sent.
                Transaction inner(db);
                db.exec(QStringLiteral("insert into t_batch(k) values(3)"));
            }
            outer.commit();
        }
        // 1 from the earlier block plus 2 from the outer transaction; the 3 inside the rolled-back
        // savepoint is gone.
        QCOMPARE(set.scalar(QStringLiteral("select sum(k) from t_batch")).toInt(), 3);
    }
};

VELMORA_TEST(TestStatementBatch)
#include "tst_statement_batch.moc"
