#include "test_support.h"

#include "data/database.h"
#include "data/row_cursor.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

class TestRowCursor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Texts come as their UTF-8, figures as numbers, NULLs as NULL, in the query's row order.
    void readsEveryValueOfEveryRow()
    {
        TestAccountSet set;
        RowCursor rows(set.db(), QStringLiteral("select * from (select 1 as k,'晨光保温杯' as name,cast(2.5 as double precision) as num,"
                                                "cast(7 as bigint) as lines union all select 2,cast(null as varchar(20)),"
                                                "cast(null as double precision),cast(null as bigint)) t order by k"));
        QCOMPARE(rows.columnCount(), 4);
        QVERIFY(rows.next());
        QCOMPARE(QString::fromUtf8(rows.utf8(1)), QStringLiteral("晨光保温杯"));
        QVERIFY(!rows.isNull(1));
        QCOMPARE(rows.number(2), 2.5);
        QCOMPARE(rows.integer(3), qint64(7));
        QVERIFY(rows.next());
        for (int c = 1; c < 4; ++c)
            QVERIFY(rows.isNull(c));
        QVERIFY(rows.utf8(1).isEmpty());
        QCOMPARE(rows.number(2), 0.0);
        QVERIFY(!rows.next());
    }

    // Rows left unread do not keep the connection busy: the next statement runs, and the transaction
    // they were read in goes on and commits.
    void unreadRowsLeaveTheConnectionUsable()
    {
        TestAccountSet set;
        set.db().begin();
        {
            RowCursor rows(set.db(), QStringLiteral("select * from (select 1 as k union all select 2 union all select 3) t"));
            QVERIFY(rows.next());
        }
        RowCursor again(set.db(), QStringLiteral("select 7 as k"));
        QVERIFY(again.next());
        QCOMPARE(again.integer(0), qint64(7));
        QVERIFY(!again.next());
        Query(set.db(), QStringLiteral("insert into t_basedata(billtype,id,name) values(1001,'RC1','甲')")).exec();
        set.db().commit();
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("id='RC1'")), 1);
    }

    // Another statement still being read on the same connection keeps all its rows: SQLite reads both,
    // PostgreSQL (one statement at a time per connection) refuses the cursor.
    void readsBesideAnOpenStatement()
    {
        TestAccountSet set;
        Query open(set.db());
        open.setForwardOnly(true);
        open.prepare(QStringLiteral("select * from (select 1 as k union all select 2 union all select 3) t order by k"));
        open.exec();
        QVERIFY(open.next());
        QCOMPARE(open.value(0).toInt(), 1);
        const QString sql = QStringLiteral("select * from (select 10 as k union all select 20) t order by k");
        if (onPostgres()) {
            QVERIFY_THROWS_EXCEPTION(DbError, RowCursor(set.db(), sql));
        } else {
            RowCursor rows(set.db(), sql);
            QList<qint64> read;
            while (rows.next())
                read << rows.integer(0);
            QCOMPARE(read, (QList<qint64>{10, 20}));
        }
        QVERIFY(open.next());
        QCOMPARE(open.value(0).toInt(), 2);
        QVERIFY(open.next());
        QCOMPARE(open.value(0).toInt(), 3);
        QVERIFY(!open.next());
    }

    // A statement the engine refuses, and one that fails while its rows are read, are errors, never an
    // empty or cut-short result.
    void engineErrorsAreThrown_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("no such table") << QStringLiteral("select * from t_nosuchtable");
        QTest::newRow("overflow while stepping") << QStringLiteral(
            "select abs(x) from (select cast(1 as bigint) as x union all select cast(-9223372036854775807 as bigint)-1) t");
    }
    void engineErrorsAreThrown()
    {
        QFETCH(QString, sql);
        TestAccountSet set;
        QVERIFY_THROWS_EXCEPTION(DbError, {
            RowCursor rows(set.db(), sql);
            while (rows.next()) {
            }
        });
        QCOMPARE(set.scalar(QStringLiteral("select 1")).toInt(), 1);
    }
};

VELMORA_TEST(TestRowCursor)
#include "tst_row_cursor.moc"
