#include "document_fixture.h"

#include "documents/integrity.h"
#include "reports/report_conditions.h"
#include "reports/report_runner.h"

#include <QThread>
#include <atomic>
#include <thread>

using namespace velmora;
using namespace velmora::test;
using namespace velmora::reports;

namespace {

// Another client that takes `lock` on the account set, waits until the connection under test waits for
// it, and then ends that connection on the server (as a restart or a dropped link would).
class ConnectionKiller
{
public:
    ConnectionKiller(const ConnectionSettings &where, const QString &lock)
    {
        m_thread = std::thread([this, where, lock] {
            Database other;
            other.open(where);
            other.begin();
            other.exec(lock);
            m_locked = true;
            for (int i = 0; i < 1000 && !m_killed; ++i) {
                Query waiting(other, QStringLiteral("select pid from pg_stat_activity where datname=current_database() "
                                                    "and pid<>pg_backend_pid() and wait_event_type='Lock'"));
                waiting.exec();
                if (waiting.next()) {
                    Query(other, QStringLiteral("select pg_terminate_backend(:pid)")).bind(QStringLiteral("pid"), waiting.integer(QStringLiteral("pid"))).exec();
                    m_killed = true;
                } else {
                    QThread::msleep(10);
                }
            }
            other.rollback();
        });
        while (!m_locked)
            QThread::msleep(5);
    }
    ~ConnectionKiller() { m_thread.join(); }
    bool killed()
    {
        m_thread.join();
        m_thread = std::thread([] {});
        return m_killed;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_locked{false};
    std::atomic<bool> m_killed{false};
};

Document pens(const QString &quantity)
{
    return newDocument(2001, QStringLiteral("华联文具"), {goodsLine(QStringLiteral("钢笔"), quantity, QStringLiteral("2"), QStringLiteral("一号库"))});
}

} // namespace

class TestLostConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The server ends the connection while a bill is being saved: the clerk reads why, nothing of the
    // bill is stored, the account set passes the check, and saving again works on a new connection
    // without restarting.
    void connectionEndedDuringASave()
    {
        if (!onPostgres())
            QSKIP("a SQLite account set has no server connection to lose");
        DocumentSet set;
        Document first = pens(QStringLiteral("1"));
        QVERIFY(!set.saveOk(first).isEmpty());
        const QList<int> before = set.footprint();

        Document d = pens(QStringLiteral("5"));
        SaveResult r;
        {
            ConnectionKiller killer(set.settings(), QStringLiteral("lock table t_inout in share mode"));
            r = set.save(d);
            QVERIFY(killer.killed());
        }
        QVERIFY(!r.ok);
        QCOMPARE(r.detail, Database::connectionLostText());
        QVERIFY(d.id.isEmpty());

        QCOMPARE(set.footprint(), before);
        QCOMPARE(checkAccountSet(set.db()), QStringList());
        const SaveResult again = set.save(d);
        QVERIFY2(again.ok, qPrintable(again.fullMessage()));
        QCOMPARE(set.count(QStringLiteral("t_inout")), 2);
        QCOMPARE(set.stock(QStringLiteral("一号库"), QStringLiteral("钢笔")), 6.0);
    }

    // The same while a report reads: the report fails with the same words, and runs again at once.
    void connectionEndedDuringAReport()
    {
        if (!onPostgres())
            QSKIP("a SQLite account set has no server connection to lose");
        DocumentSet set;
        Document first = pens(QStringLiteral("3"));
        QVERIFY(!set.saveOk(first).isEmpty());
        const ReportConditions conditions = ReportConditions::defaults();
        {
            ConnectionKiller killer(set.settings(), QStringLiteral("lock table t_stocksum in access exclusive mode"));
            try {
                runReportQuery(set.db(), 3003, conditions);
                QFAIL("the report did not fail");
            } catch (const DbError &e) {
                QCOMPARE(e.message(), Database::connectionLostText());
            }
            QVERIFY(killer.killed());
        }
        const ReportResult result = runReportQuery(set.db(), 3003, conditions);
        QVERIFY(result.rowCount() >= 1);
        QCOMPARE(checkAccountSet(set.db()), QStringList());
    }

    // A save tried again with the key of an attempt that was committed after all (its answer lost with
    // the connection) finds that document instead of storing a second one; a new save gets a new key.
    void saveTriedAgainIsNotStoredTwice()
    {
        DocumentSet set;
        Document d = pens(QStringLiteral("4"));
        d.saveKey = QStringLiteral("保存:试验-1");
        Document retry = d;
        const QString id = set.saveOk(d);
        QVERIFY(!id.isEmpty());
        QVERIFY(d.saveKey.isEmpty());
        const SaveResult again = set.save(retry);
        QVERIFY2(again.ok, qPrintable(again.fullMessage()));
        QCOMPARE(again.id, id);
        QCOMPARE(set.count(QStringLiteral("t_inout")), 1);
        QCOMPARE(set.stock(QStringLiteral("一号库"), QStringLiteral("钢笔")), 4.0);
        // The form's next new bill is another bill.
        Document next = pens(QStringLiteral("1"));
        QVERIFY(set.saveOk(next) != id);
        QCOMPARE(set.count(QStringLiteral("t_inout")), 2);
        // A deleted document's key goes with it.
        deleteDocuments(set.session(), 2001, {id});
        QCOMPARE(set.count(QStringLiteral("t_importref"), QStringLiteral("id='%1'").arg(id)), 0);
    }
};

VELMORA_TEST(TestLostConnection)
#include "tst_lost_connection.moc"
