// Injected I/O faults (libfiu's POSIX wrappers, preloaded into this test program): every write, sync
// and open a bill save or a settings file makes fails in turn with EIO and ENOSPC. The user gets a
// message, the document is stored wholly or not at all, the check passes, the file is never left half
// written, and once the fault clears the next save works.

#include "../documents/document_fixture.h"

#include "app/account_sets.h"
#include "app/config.h"
#include "app/grid_layout.h"
#include "documents/integrity.h"
#include "maintenance/maintenance.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fiu-control.h>
#include <fiu.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Fails every call of the point with the error while it lives.
class Fault
{
public:
    Fault(const char *point, int error) : m_point(point) { fiu_enable(m_point, 1, reinterpret_cast<void *>(long(error)), 0); }
    ~Fault() { fiu_disable(m_point); }

private:
    const char *m_point;
};

Document bill(int i)
{
    return newDocument(2001, QStringLiteral("东方五金"),
                       {goodsLine(QStringLiteral("螺丝%1").arg(i), QStringLiteral("3"), QStringLiteral("2.5"), QStringLiteral("一号库")),
                        goodsLine(QStringLiteral("螺母"), QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("二号库"))});
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void addFaultRows()
{
    QTest::addColumn<QByteArray>("point");
    QTest::addColumn<int>("error");
    for (const char *point : {"posix/io/rw/pwrite", "posix/io/rw/write", "posix/io/sync/fdatasync", "posix/io/sync/fsync",
                              "posix/io/oc/open", "posix/io/dir/rename"}) {
        QTest::newRow(QByteArray(point).append(" EIO").constData()) << QByteArray(point) << EIO;
        QTest::newRow(QByteArray(point).append(" ENOSPC").constData()) << QByteArray(point) << ENOSPC;
    }
}

} // namespace

class TestIoFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(fiu_init(0), 0);
        // Without the preloaded wrappers no fault would ever fire and every row would pass vacuously.
        QVERIFY2(qEnvironmentVariable("LD_PRELOAD").contains(QStringLiteral("fiu_posix_preload")),
                 "run with LD_PRELOAD=/usr/lib/fiu/fiu_posix_preload.so (CTest does)");
    }

    void billSaveUnderAFault_data() { addFaultRows(); }

    void billSaveUnderAFault()
    {
        QFETCH(QByteArray, point);
        QFETCH(int, error);
        if (onPostgres())
            return; // the faults are injected into this process's file I/O: the SQLite file
        DocumentSet set;
        for (int i = 0; i < 3; ++i) {
            Document d = bill(i);
            QVERIFY(!set.saveOk(d).isEmpty());
        }
        const QList<int> before = set.footprint();
        Document faulty = bill(7);
        SaveResult r;
        {
            const Fault fault(point.constData(), error);
            r = set.save(faulty);
        }
        const QList<int> after = set.footprint();
        if (r.ok) {
            // The save did not touch this kind of call (no open, no rename while the file is open).
            QVERIFY(after != before);
        } else {
            // A full disk is said as such where SQLite can tell (a short write); a failing sync is an I/O error.
            QVERIFY2(r.fullMessage().contains(QStringLiteral("读写磁盘出错"))
                         || (error == ENOSPC && r.fullMessage().contains(QStringLiteral("磁盘已满"))),
                     qPrintable(r.fullMessage()));
            // Wholly stored (a sync reported failing after the commit record reached the log) or not at all.
            QVERIFY(after == before || after[1] == before[1] + 1);
        }
        QCOMPARE(checkAccountSet(set.db()), QStringList());
        // The fault cleared: the same connection saves again, and the file reopens clean.
        Document next = bill(8);
        QVERIFY(!set.saveOk(next).isEmpty());
        set.db().close();
        set.db().open(set.settings());
        QVERIFY(!set.db().isDamaged());
        QCOMPARE(checkAccountSet(set.db()), QStringList());
    }

    // 恢复数据 on a full disk names the cause, as 备份数据 and 压缩 do, and leaves the account set as it was:
    // whether the copy of the backup file or the engine's writes of the staged data meet it.
    void restoreUnderAFullDisk_data()
    {
        QTest::addColumn<QByteArray>("point");
        QTest::newRow("copying the backup file") << QByteArray("posix/io/rw/write");
        QTest::newRow("writing the data to restore") << QByteArray("posix/io/rw/pwrite");
    }

    void restoreUnderAFullDisk()
    {
        QFETCH(QByteArray, point);
        if (onPostgres())
            return;
        DocumentSet set;
        for (int i = 0; i < 3; ++i) {
            Document d = bill(i);
            QVERIFY(!set.saveOk(d).isEmpty());
        }
        const QString backup = BackupDatabase(set.session(), set.appDir() + QStringLiteral("sound"));
        Document more = bill(9);
        QVERIFY(!set.saveOk(more).isEmpty());
        const QList<int> before = set.footprint();
        try {
            const Fault fault(point.constData(), ENOSPC);
            RestorePlan::prepare(set.session(), backup)->apply();
            QFAIL("the restore went through on a full disk");
        } catch (const UserError &e) {
            // A full disk is said as such where the engine can tell (SQLite reports some failing writes as
            // an I/O error); never is the sound backup called damaged.
            QVERIFY2((e.message().contains(QStringLiteral("磁盘已满"))
                      || (point.endsWith("pwrite") && e.message().contains(QStringLiteral("读写磁盘出错"))))
                         && !e.message().contains(QStringLiteral("已损坏")),
                     qPrintable(e.message()));
        }
        QVERIFY(set.db().isOpen());
        QCOMPARE(set.footprint(), before);
        QCOMPARE(checkAccountSet(set.db()), QStringList());
    }

    // The writes and syncs of the page file and the log are what a bill save makes: these rows must
    // actually refuse the save, or the rows above would prove nothing.
    void theSaveReallyMeetsTheFault_data()
    {
        QTest::addColumn<QByteArray>("point");
        QTest::newRow("pwrite") << QByteArray("posix/io/rw/pwrite");
        QTest::newRow("fdatasync") << QByteArray("posix/io/sync/fdatasync");
    }

    void theSaveReallyMeetsTheFault()
    {
        QFETCH(QByteArray, point);
        if (onPostgres())
            return;
        DocumentSet set;
        Document d = bill(1);
        SaveResult r;
        {
            const Fault fault(point.constData(), ENOSPC);
            r = set.save(d);
        }
        QVERIFY(!r.ok);
    }

    // config.ini and grid.ini are replaced whole or not at all.
    void settingsWriteUnderAFault_data() { addFaultRows(); }

    void settingsWriteUnderAFault()
    {
        QFETCH(QByteArray, point);
        QFETCH(int, error);
        if (onPostgres())
            return;
        QTemporaryDir dir;
        const QString appDir = dir.path() + QLatin1Char('/');
        const QByteArray config("[Accounts]\r\n001=默认账套\r\n[Path]\r\n001=/v/data/\r\n");
        const QByteArray grid("[1001]\r\n1=80\r\n2=90\r\n");
        {
            QFile c(appDir + QStringLiteral("config.ini"));
            QVERIFY(c.open(QIODevice::WriteOnly));
            c.write(config);
            QFile g(appDir + QStringLiteral("grid.ini"));
            QVERIFY(g.open(QIODevice::WriteOnly));
            g.write(grid);
        }
        AccountSetResult renamed;
        bool gridSaved = false;
        {
            const Fault fault(point.constData(), error);
            renamed = renameAccountSet(appDir, QStringLiteral("001"), QStringLiteral("改名"));
            gridSaved = saveGridWidths(appDir + QStringLiteral("grid.ini"), 1001, {120, 130});
        }
        const QByteArray configNow = readFile(appDir + QStringLiteral("config.ini"));
        const QByteArray gridNow = readFile(appDir + QStringLiteral("grid.ini"));
        if (renamed.ok) {
            QVERIFY2(configNow.contains("001=改名"), configNow.constData());
        } else {
            // Refused (reading or writing failed) with a message; the file is as it was.
            QCOMPARE(configNow, config);
            QVERIFY(!renamed.message.isEmpty());
        }
        QVERIFY(gridSaved ? gridNow.contains("1=120") : gridNow == grid);
        // No temporary file is left behind.
        QCOMPARE(QDir(appDir).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("config.ini"), QStringLiteral("grid.ini")}));
        // Cleared: both are written.
        QVERIFY(renameAccountSet(appDir, QStringLiteral("001"), QStringLiteral("再改")).ok);
        QVERIFY(saveGridWidths(appDir + QStringLiteral("grid.ini"), 1001, {140}));
        QVERIFY(readFile(appDir + QStringLiteral("config.ini")).contains("001=再改"));
    }
};

VELMORA_TEST(TestIoFaults)
#include "tst_io_faults.moc"
