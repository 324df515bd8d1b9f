// A damaged SQLite account file is found (after an unclean shutdown, on demand, or when the engine
// trips over it) and then no longer written to; the user is pointed to 恢复数据.

#include "document_fixture.h"

#include "documents/integrity.h"
#include "maintenance/maintenance.h"

#include <QFile>
#include <QFileInfo>

using namespace velmora;
using namespace velmora::test;

namespace {

Document bill(int i)
{
    return newDocument(
        2001, QStringLiteral("供货商%1").arg(i % 7),
        {goodsLine(QStringLiteral("货品%1").arg(i), QStringLiteral("3"), QStringLiteral("2.5"), QStringLiteral("一号库")),
         goodsLine(QStringLiteral("货品%1").arg(i + 1), QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("二号库"))});
}

} // namespace

class TestDamagedFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aDamagedFileIsNoLongerWritten_data()
    {
        QTest::addColumn<bool>("unclean");
        QTest::newRow("opened after an unclean shutdown") << true;
        QTest::newRow("found by the check on demand") << false;
    }

    void aDamagedFileIsNoLongerWritten()
    {
        if (onPostgres())
            return; // a file-only concern: the server keeps its own files
        QFETCH(bool, unclean);
        DocumentSet set;
        for (int i = 0; i < 120; ++i) {
            Document d = bill(i);
            QVERIFY(!set.saveOk(d).isEmpty());
        }
        const QString file = set.settings().sqliteFile;
        set.db().close();
        QVERIFY(!QFileInfo::exists(file + QStringLiteral("-wal")));
        damageMiddlePage(file);
        if (unclean) {
            // What a crash leaves behind: the write-ahead log beside the file.
            QFile wal(file + QStringLiteral("-wal"));
            QVERIFY(wal.open(QIODevice::WriteOnly));
        }
        set.db().open(set.settings());
        if (unclean) {
            QVERIFY(set.db().isDamaged());
        } else {
            // A clean shutdown is not checked at opening; the check on demand finds the damage.
            QVERIFY(!set.db().isDamaged());
            QVERIFY(!checkAccountSet(set.db()).isEmpty());
            QVERIFY(set.db().isDamaged());
        }
        const qint64 size = QFileInfo(file).size();
        set.session().lists().LoadLookupLists(set.db());
        Document d = bill(500);
        const SaveResult r = set.save(d);
        QVERIFY(!r.ok);
        QVERIFY2(r.fullMessage().contains(QStringLiteral("已损坏")) && r.fullMessage().contains(QStringLiteral("恢复数据")),
                 qPrintable(r.fullMessage()));
        QCOMPARE(QFileInfo(file).size(), size);
        QVERIFY_THROWS_EXCEPTION(UserError, deleteDocumentsByNumber(set.session(), {QStringLiteral("X")}));

        // The mark outlives the program: the next opening, clean or not, still refuses writes.
        set.db().close();
        QVERIFY(QFileInfo::exists(file + QStringLiteral(".damaged")));
        QFile::remove(file + QStringLiteral("-wal"));
        set.db().open(set.settings());
        QVERIFY(set.db().isDamaged());
        QVERIFY(set.db().damage().size() > 0);
    }

    // Reading rows across a damaged page is an error, never a shorter list: every line of a damaged
    // file read through the program either comes whole or the read fails and marks the file.
    void aReadAcrossADamagedPageFails()
    {
        if (onPostgres())
            return;
        DocumentSet set;
        for (int i = 0; i < 120; ++i) {
            Document d = bill(i);
            QVERIFY(!set.saveOk(d).isEmpty());
        }
        const int lines = set.count(QStringLiteral("t_inoutd"));
        // A leaf page of the lines' table in the middle of it: a scan reads rows before it.
        Query pages(set.db(), QStringLiteral("select pageno from dbstat where name='t_inoutd' and pagetype='leaf' order by pageno"));
        pages.exec();
        QList<qint64> leaves;
        while (pages.next())
            leaves << pages.value(0).toLongLong();
        QVERIFY(leaves.size() > 2);
        const qint64 pageSize = set.scalar(QStringLiteral("pragma page_size")).toLongLong();
        const QString file = set.settings().sqliteFile;
        set.db().close();
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek((leaves.at(leaves.size() / 2) - 1) * pageSize));
            f.write(QByteArray(64, '\xff'));
        }
        set.db().open(set.settings());
        QVERIFY(!set.db().isDamaged());
        int read = 0;
        bool failed = false;
        try {
            Query q(set.db(), QStringLiteral("select id,num from t_inoutd"));
            q.exec();
            while (q.next())
                ++read;
        } catch (const DbError &) {
            failed = true;
        }
        QVERIFY2(failed, qPrintable(QStringLiteral("read %1 of %2 lines without an error").arg(read).arg(lines)));
        QVERIFY(set.db().isDamaged());
    }

    // A file damaged while it was closed (a clean shutdown leaves nothing to check at opening) accepts
    // no save: the first write after opening runs the quick check.
    void aSaveIsRefusedByAFileDamagedWhileClosed()
    {
        if (onPostgres())
            return;
        DocumentSet set;
        for (int i = 0; i < 120; ++i) {
            Document d = bill(i);
            QVERIFY(!set.saveOk(d).isEmpty());
        }
        const QString file = set.settings().sqliteFile;
        set.db().close();
        QVERIFY(!QFileInfo::exists(file + QStringLiteral("-wal")));
        damageMiddlePage(file);
        const qint64 size = QFileInfo(file).size();
        set.db().open(set.settings());
        set.session().lists().LoadLookupLists(set.db());
        Document d = bill(500);
        const SaveResult r = set.save(d);
        QVERIFY2(!r.ok, "a save was written into a damaged file");
        QVERIFY2(r.fullMessage().contains(QStringLiteral("已损坏")), qPrintable(r.fullMessage()));
        set.db().close();
        QCOMPARE(QFileInfo(file).size(), size);
    }

    // 恢复数据 is the way out the damage message points to: it works on a damaged file, keeping the file
    // aside as it is (the engine cannot copy it), whether the damage was noticed before or not.
    void aDamagedFileIsRestoredFromABackup_data()
    {
        QTest::addColumn<bool>("noticed");
        QTest::newRow("damage already reported") << true;
        QTest::newRow("damage not noticed yet") << false;
    }

    void aDamagedFileIsRestoredFromABackup()
    {
        if (onPostgres())
            return;
        QFETCH(bool, noticed);
        DocumentSet set;
        for (int i = 0; i < 120; ++i) {
            Document d = bill(i);
            QVERIFY(!set.saveOk(d).isEmpty());
        }
        const QString backup = BackupDatabase(set.session(), set.appDir() + QStringLiteral("sound"));
        const QString file = set.settings().sqliteFile;
        set.db().close();
        damageMiddlePage(file);
        set.db().open(set.settings());
        set.session().lists().LoadLookupLists(set.db());
        if (noticed) {
            QVERIFY(!checkAccountSet(set.db()).isEmpty());
            QVERIFY(set.db().isDamaged());
        }
        auto plan = RestorePlan::prepare(set.session(), backup);
        const QString aside = plan->apply();
        // The engine cannot copy a damaged file: it is kept as it is, under a name that says so.
        if (noticed)
            QVERIFY2(aside.contains(QStringLiteral("已损坏")), qPrintable(aside));
        QVERIFY(QFileInfo(aside).size() > 0);
        QVERIFY(!set.db().isDamaged());
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".damaged")));
        QCOMPARE(checkAccountSet(set.db()), QStringList());
        QCOMPARE(set.count(QStringLiteral("t_inout")), 120);
        Document next = bill(121);
        QVERIFY(!set.saveOk(next).isEmpty());
    }

    // An intact file opened after an unclean shutdown passes the quick check and is written as usual;
    // a mark left for a file that has since been restored is lifted by it.
    void anIntactFileIsUsedAsBefore()
    {
        if (onPostgres())
            return;
        DocumentSet set;
        Document first = bill(1);
        QVERIFY(!set.saveOk(first).isEmpty());
        const QString file = set.settings().sqliteFile;
        set.db().close();
        QFile mark(file + QStringLiteral(".damaged"));
        QVERIFY(mark.open(QIODevice::WriteOnly));
        mark.close();
        set.db().open(set.settings());
        QVERIFY(!set.db().isDamaged());
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".damaged")));
        set.session().lists().LoadLookupLists(set.db());
        Document second = bill(2);
        QVERIFY(!set.saveOk(second).isEmpty());
    }
};

VELMORA_TEST(TestDamagedFile)
#include "tst_damaged_file.moc"
