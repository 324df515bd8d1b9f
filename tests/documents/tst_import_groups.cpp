// A long import gives other clients their turn: it commits a group of documents at least every second
// (and on SQLite pauses long enough for a waiting client to take the write lock), instead of holding
// the account set for the whole file.

#include "document_fixture.h"

#include "documents/document_import.h"

#include <QElapsedTimer>

using namespace velmora;
using namespace velmora::test;

namespace {

QByteArray bills(int count)
{
    QByteArray json = "{\"documents\":[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            json += ',';
        json += QStringLiteral("{\"kind\":2001,\"date\":\"2026-03-10\",\"partner\":\"东方文具\",\"handler\":\"张三\","
                               "\"lines\":[{\"goods\":\"铅笔%1\",\"unit\":\"支\",\"warehouse\":\"一号库\",\"qty\":10,\"price\":1.5}]}")
                    .arg(i % 4)
                    .toUtf8();
    }
    return json + "]}";
}

} // namespace

class TestImportGroups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every group the time limit closes is committed before the next begins: between two groups another
    // client writes at once (SQLite: it takes the write lock without waiting; PostgreSQL: it updates a
    // row the import's group had written, which would wait for the group to end).
    void anotherClientWritesBetweenGroups_data()
    {
        QTest::addColumn<int>("groupMilliseconds");
        QTest::addColumn<int>("groups");
        QTest::newRow("every document past the time limit ends its group") << 0 << 6;
        QTest::newRow("no time limit: one group") << -1 << 1;
    }

    void anotherClientWritesBetweenGroups()
    {
        QFETCH(int, groupMilliseconds);
        QFETCH(int, groups);
        DocumentSet set;
        ImportFile file;
        QVERIFY2(file.load(bills(6)), qPrintable(file.error()));
        auto other = set.openSecondConnection();
        if (!onPostgres())
            other->exec(QStringLiteral("pragma busy_timeout=0"));
        else
            other->exec(QStringLiteral("set lock_timeout = '200ms'"));
        int committed = 0;
        QStringList otherWrites;
        ImportSink sink;
        sink.progress = [&](int done, qint64) {
            ++committed;
            try {
                Transaction t(*other);
                Query q(*other, QStringLiteral("update t_stock set num=num where name in (select id from t_basedata where billtype=1005)"));
                q.exec();
                t.commit();
                otherWrites << QString::number(done);
            } catch (const DbError &e) {
                otherWrites << e.message();
            }
        };
        const ImportSummary summary = importDocuments(set.session(), file, true, sink, 0, {}, groupMilliseconds);
        QCOMPARE(summary.saved, 6);
        QCOMPARE(committed, groups);
        QStringList expected;
        for (int i = 0; i < groups; ++i)
            expected << QString::number(groups == 1 ? 6 : i + 1);
        QCOMPARE(otherWrites, expected);
        QCOMPARE(set.count(QStringLiteral("t_inout")), 6);
    }
};

VELMORA_TEST(TestImportGroups)
#include "tst_import_groups.moc"
