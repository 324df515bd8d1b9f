#include "../documents/document_fixture.h"
#include "../reports/report_text.h"

#include "data/account_gate.h"
#include "data/schema.h"
#include "data/schema_audit.h"
#include "data/schema_upgrade.h"
#include "data/server_admin.h"
#include "documents/integrity.h"
#include "maintenance/auto_backup.h"
#include "maintenance/costing_switch.h"
#include "maintenance/maintenance.h"
#include "maintenance/pg_tools.h"
#include "reports/report_runner.h"

#include <QCoreApplication>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Every report a shop reads after a change of data, over the whole year, and the stored rows.
QStringList figures(Database &db)
{
    QStringList out;
    reports::ReportConditions c;
    c.from = QDate(2026, 1, 1);
    c.to = QDate(2026, 12, 31);
    for (int code : {3001, 3002, 3003, 3004, 3005, 3006, 3007, 3009, 3010, 3011, 3017, 3018}) {
        out << QStringLiteral("report %1").arg(code);
        out << resultLines(reports::runReportQuery(db, code, c));
    }
    for (const char *table : {"t_basedata", "t_inout", "t_inoutd", "t_balance", "t_stock", "t_seqn", "t_pwd", "t_right"}) {
        Query q(db, QStringLiteral("select * from %1").arg(QLatin1String(table)));
        q.exec();
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i)
                cells << q.value(i).toString();
            rows << cells.join(QLatin1Char('|'));
        }
        rows.sort();
        out << QLatin1String(table) << rows;
    }
    return out;
}

Document purchase(const QString &supplier, const QString &goods, const QString &quantity, const QString &price)
{
    return newDocument(2001, supplier, {goodsLine(goods, quantity, price, QStringLiteral("一号库"))});
}

// A few documents of every family: purchases, a sale, a receipt.
void enterBusiness(DocumentSet &set)
{
    Document a = purchase(QStringLiteral("东方文具"), QStringLiteral("铅笔"), QStringLiteral("100"), QStringLiteral("1.5"));
    QVERIFY(!set.saveOk(a).isEmpty());
    Document b = purchase(QStringLiteral("南方纸业"), QStringLiteral("复印纸"), QStringLiteral("20"), QStringLiteral("25"));
    QVERIFY(!set.saveOk(b).isEmpty());
    Document sale = newDocument(2002, QStringLiteral("光明小学"),
                                {goodsLine(QStringLiteral("铅笔"), QStringLiteral("30"), QStringLiteral("3"), QStringLiteral("一号库"))});
    sale.date = QDate(2026, 3, 12);
    QVERIFY(!set.saveOk(sale).isEmpty());
    set.db().exec(QStringLiteral("insert into t_pwd(userid,username,userpass,prompt) values('002','张三','x','')"));
    set.db().exec(QStringLiteral("insert into t_right(empid,billtype,id,flag,modal,priority,seqn) "
                                 "values('张三',2001,'002001','1','进货单','1111111','2001')"));
}

QString tempPath(DocumentSet &set, const QString &name)
{
    return set.appDir() + name;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Databases on the test server left behind by a restore of this process (staging or replaced ones:
// their names end in the pid of the process that made them). Other tests on the same server may be
// restoring at the same moment; their databases are not ours to count.
int leftoverDatabases()
{
    if (!onPostgres())
        return 0;
    Database db;
    ConnectionSettings s = postgresServer();
    s.database = QStringLiteral("postgres");
    db.open(s);
    Query q(db, QStringLiteral("select datname from pg_database"));
    q.exec();
    const QString ours = QLatin1Char('_') + QString::number(QCoreApplication::applicationPid());
    int count = 0;
    while (q.next()) {
        const QString name = q.value(0).toString();
        if ((name.startsWith(QLatin1String("velmora_restore_")) || name.startsWith(QLatin1String("velmora_replaced_")))
            && name.endsWith(ours))
            ++count;
    }
    return count;
}


// Code planted in an account set, as someone with the sqlite3 shell or psql could plant it: a trigger
// that blanks every operator's password on each new bill, a view that prints ten times the amounts,
// an index of its own.
void plant(Database &db, const QString &what)
{
    if (what == QLatin1String("trigger")) {
        if (db.engine() == Engine::Sqlite) {
            db.exec(QStringLiteral("create trigger tr_evil after insert on t_inout begin update t_pwd set userpass=''; end"));
        } else {
            db.exec(QStringLiteral("create function f_evil() returns trigger language plpgsql as $f$ begin "
                                   "update t_pwd set userpass=''; return null; end $f$"));
            db.exec(QStringLiteral("create trigger tr_evil after insert on t_inout for each row execute function f_evil()"));
        }
    } else if (what == QLatin1String("view")) {
        db.exec(QStringLiteral("drop view q_inout"));
        db.exec(QStringLiteral("create view q_inout as select a.id as \"凭证编号\", g.name as \"品名\", d.num as \"数量\", "
                               "d.unitprice*10 as \"单价\", d.price*10 as \"金额\" from t_inoutd d inner join t_inout a on a.id=d.id "
                               "left join t_basedata g on g.id=d.name"));
    } else {
        db.exec(QStringLiteral("create index ix_evil on t_inout(remark)"));
    }
}

// The amounts a bill print reads, against the lines they come from.
bool printedAmountsAreTheLines(Database &db)
{
    Query q(db, QStringLiteral("select count(*) from q_inout v inner join t_inoutd d on d.id=v.\"凭证编号\" "
                               "where abs(v.\"金额\" - d.price) > 0.001"));
    q.exec();
    return q.next() && q.value(0).toInt() == 0;
}

// Holds the gate of a SQLite account file exclusively from another process, as a maintenance run of
// another program would, until it is killed or `seconds` have passed; `marker` is written just before
// the gate is let go.
class GateHolder
{
public:
    GateHolder(const QString &accountFile, double seconds, const QString &marker = QString())
    {
        const QString script = marker.isEmpty() ? QStringLiteral("sleep %1").arg(seconds)
                                                : QStringLiteral("sleep %1; touch '%2'").arg(seconds).arg(marker);
        m_process.start(QStringLiteral("flock"), {QStringLiteral("-x"), AccountGate::lockFileOf(accountFile), QStringLiteral("sh"),
                                                  QStringLiteral("-c"), script});
        m_started = m_process.waitForStarted(5000);
        // flock has the lock once no other attempt gets it.
        for (int i = 0; i < 100; ++i) {
            auto probe = AccountGate::closeFor(accountFile, 0);
            if (!probe)
                return;
            probe.reset();
            QThread::msleep(20);
        }
        m_started = false;
    }
    ~GateHolder()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool holding() const { return m_started; }

private:
    QProcess m_process;
    bool m_started = false;
};

} // namespace

class TestMaintenance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backupExtensionIsAppendedOnlyWhenMissing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("written");
        QTest::newRow("bare name") << QStringLiteral("/b/备份1") << int(Engine::Sqlite) << QStringLiteral("/b/备份1.db");
        QTest::newRow("with .db") << QStringLiteral("/b/备份1.db") << int(Engine::Sqlite) << QStringLiteral("/b/备份1.db");
        QTest::newRow("with .DB") << QStringLiteral("/b/x.DB") << int(Engine::Sqlite) << QStringLiteral("/b/x.DB");
        QTest::newRow("other extension kept") << QStringLiteral("/b/x.bak") << int(Engine::Sqlite) << QStringLiteral("/b/x.bak.db");
        QTest::newRow("server bare") << QStringLiteral("/b/x") << int(Engine::Postgres) << QStringLiteral("/b/x.dump");
        QTest::newRow("server with .dump") << QStringLiteral("/b/x.dump") << int(Engine::Postgres) << QStringLiteral("/b/x.dump");
    }

    void backupExtensionIsAppendedOnlyWhenMissing()
    {
        QFETCH(QString, typed);
        QFETCH(int, engine);
        QFETCH(QString, written);
        QCOMPARE(withBackupExtension(typed, Engine(engine)), written);
    }

    // 备份数据 → more bills → 恢复数据: every report shows the figures of the backup again, the lists
    // are reloaded, and the data replaced is kept in a checked safety copy.
    void backupThenRestoreBringsBackTheFigures()
    {
        DocumentSet set;
        enterBusiness(set);
        const QStringList before = figures(set.db());
        const int goodsBefore = set.session().lists().goods.Count();

        const QString written = BackupDatabase(set.session(), tempPath(set, QStringLiteral("备份/第一次")));
        QCOMPARE(written, withBackupExtension(tempPath(set, QStringLiteral("备份/第一次")), set.db().engine()));
        QVERIFY(QFileInfo(written).size() > 0);
        QVERIFY(!QFileInfo::exists(written + QStringLiteral(".part")));
        if (!onPostgres()) {
            // The account file itself is never taken as the place of a backup.
            try {
                BackupDatabase(set.session(), set.session().CurrentAccountSet.dbFile);
                QFAIL("the account file was chosen as the backup");
            } catch (const UserError &e) {
                QVERIFY2(e.message().contains(QStringLiteral("不能把备份写在账套文件")), qPrintable(e.message()));
            }
            QCOMPARE(figures(set.db()), before);
        }

        Document more = purchase(QStringLiteral("西山五金"), QStringLiteral("螺丝刀"), QStringLiteral("5"), QStringLiteral("12"));
        more.date = QDate(2026, 4, 2);
        QVERIFY(!set.saveOk(more).isEmpty());
        const QStringList after = figures(set.db());
        QVERIFY(after != before);
        QCOMPARE(set.session().lists().goods.Count(), goodsBefore + 1);

        auto plan = RestorePlan::prepare(set.session(), written);
        QCOMPARE(plan->info().accountSet, set.session().CurrentAccountSet.code);
        QCOMPARE(plan->info().documents, 3);
        QCOMPARE(plan->info().lastDocumentDate, QDate(2026, 3, 12));
        QVERIFY(plan->info().made.isValid());
        QVERIFY(plan->describe().contains(QStringLiteral("单据数：3")));
        // Preparing changes nothing yet.
        QCOMPARE(figures(set.db()), after);

        const QString safety = plan->apply();
        QVERIFY(set.db().isOpen());
        QCOMPARE(figures(set.db()), before);
        QCOMPARE(set.session().lists().goods.Count(), goodsBefore);
        QVERIFY(safety.startsWith(set.session().dataDir() + QStringLiteral("backup/")));
        plan.reset();
        QCOMPARE(leftoverDatabases(), 0);

        // The safety copy holds the data that was replaced: restoring it brings the fourth bill back.
        auto undo = RestorePlan::prepare(set.session(), safety);
        QCOMPARE(undo->info().documents, 4);
        undo->apply();
        QCOMPARE(figures(set.db()), after);
    }

    // Files that are no backup of an account set are refused before anything is replaced.
    void restoreRefusesWhatIsNoBackup_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << QStringLiteral("missing") << QStringLiteral("找不到备份文件");
        QTest::newRow("empty file") << QStringLiteral("empty") << QStringLiteral("是空的");
        QTest::newRow("text file") << QStringLiteral("text") << QStringLiteral("不是本系统的备份文件");
        QTest::newRow("bytes overwritten in the middle") << QStringLiteral("damaged") << QStringLiteral("损坏");
        QTest::newRow("cut off half way") << QStringLiteral("truncated") << QStringLiteral("损坏");
        QTest::newRow("another program's SQLite database")
            << QStringLiteral("foreign")
            << (onPostgres() ? QStringLiteral("不能恢复到服务器账套") : QStringLiteral("不是本系统账套的备份"));
        QTest::newRow("plain copy of an account file")
            << QStringLiteral("plain")
            << (onPostgres() ? QStringLiteral("不能恢复到服务器账套") : QStringLiteral("没有注明它来自哪个账套"));
    }

    void restoreRefusesWhatIsNoBackup()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        DocumentSet set;
        enterBusiness(set);
        const QStringList before = figures(set.db());
        const QString file = tempPath(set, QStringLiteral("bad") + backupExtension(set.db().engine()));
        if (kind == QLatin1String("empty")) {
            writeFile(file, QByteArray());
        } else if (kind == QLatin1String("text")) {
            writeFile(file, QStringLiteral("这是一个文本文件，不是备份。\n").toUtf8().repeated(200));
        } else if (kind == QLatin1String("damaged") || kind == QLatin1String("truncated")) {
            BackupDatabase(set.session(), file);
            QByteArray bytes = readAll(file);
            if (kind == QLatin1String("damaged")) {
                for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 * 2; ++i)
                    bytes[i] = char(0x5A);
            } else {
                bytes.truncate(bytes.size() / 2);
            }
            writeFile(file, bytes);
        } else if (kind == QLatin1String("foreign")) {
            Database other;
            other.open(ConnectionSettings::sqlite(file));
            other.exec(QStringLiteral("create table customers (id integer primary key, name text)"));
            other.exec(QStringLiteral("insert into customers(name) values('甲')"));
        } else if (kind == QLatin1String("plain")) {
            Database other;
            other.open(ConnectionSettings::sqlite(file));
            createSchema(other);
        }
        try {
            RestorePlan::prepare(set.session(), file);
            QFAIL("the file was accepted");
        } catch (const UserError &e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        QVERIFY(set.db().isOpen());
        QCOMPARE(figures(set.db()), before);
        if (!onPostgres())
            QVERIFY(!QFileInfo::exists(set.session().CurrentAccountSet.dbFile + QStringLiteral(".restore")));
        QCOMPARE(leftoverDatabases(), 0);
    }

    // 清除数据(保留基础信息): documents, lines, money and stock go; master data, numbering, operators and
    // rights stay; the safety copy holds the documents.
    void clearKeepsMasterDataOperatorsRightsAndNumbering()
    {
        DocumentSet set;
        enterBusiness(set);
        const int master = set.count(QStringLiteral("t_basedata"));
        const int numbering = set.count(QStringLiteral("t_seqn"));
        QVERIFY(master > 0);
        const QString safety = ClearBusinessData(set.session());
        QVERIFY(set.db().isOpen());
        for (const char *t : {"t_inout", "t_inoutd", "t_balance", "t_stock", "t_stocksum"})
            QVERIFY2(set.count(QLatin1String(t)) == 0, t);
        QCOMPARE(set.count(QStringLiteral("t_basedata")), master);
        QCOMPARE(set.count(QStringLiteral("t_seqn")), numbering);
        QCOMPARE(set.count(QStringLiteral("t_pwd")), 1);
        QCOMPARE(set.count(QStringLiteral("t_right")), 1);
        QVERIFY(set.session().lists().goods.IndexOfName(QStringLiteral("铅笔")) >= 0);
        QVERIFY(safety.startsWith(set.session().dataDir() + QStringLiteral("backup/")));
        auto plan = RestorePlan::prepare(set.session(), safety);
        QCOMPARE(plan->info().documents, 3);

        // The day's numbering continues: the next purchase bill is the day's third one.
        Document next = purchase(QStringLiteral("东方文具"), QStringLiteral("铅笔"), QStringLiteral("1"), QStringLiteral("1.5"));
        const QString id = set.saveOk(next);
        QCOMPARE(id.right(5), QStringLiteral("00003"));
    }

    // 初始化系统 empties every table, operators and rights included, after a checked copy in data/temp.
    void initialiseEmptiesTheAccountSet()
    {
        DocumentSet set;
        enterBusiness(set);
        const QString safety = InitialiseSystem(set.session());
        QVERIFY(set.db().isOpen());
        // Reopening records the upgrades an empty account set needs no more; nothing else is left.
        for (const QString &t : set.db().userTables()) {
            if (t.startsWith(QLatin1String("t_"), Qt::CaseInsensitive))
                QVERIFY2(set.count(t, t == QLatin1String("t_param") ? QStringLiteral("name not like 'upgrade.%'") : QString()) == 0,
                         qPrintable(t));
        }
        QVERIFY(safety.startsWith(set.session().dataDir() + QStringLiteral("temp/")));
        auto plan = RestorePlan::prepare(set.session(), safety);
        QCOMPARE(plan->info().documents, 3);
    }

    // When the safety copy cannot be written, nothing is deleted and the failure is reported.
    void clearingStopsWhenTheSafetyCopyCannotBeMade_data()
    {
        QTest::addColumn<bool>("initialise");
        QTest::newRow("清除数据") << false;
        QTest::newRow("初始化系统") << true;
    }

    void clearingStopsWhenTheSafetyCopyCannotBeMade()
    {
        QFETCH(bool, initialise);
        DocumentSet set;
        enterBusiness(set);
        const QStringList before = figures(set.db());
        // A file where the copy's folder should be: no copy can be written there (as for any user).
        const QString folder = set.session().dataDir() + (initialise ? QStringLiteral("temp") : QStringLiteral("backup"));
        writeFile(folder, "not a folder");
        try {
            if (initialise)
                InitialiseSystem(set.session());
            else
                ClearBusinessData(set.session());
            QFAIL("clearing went ahead without its safety copy");
        } catch (const UserError &e) {
            QVERIFY2(e.message().contains(initialise ? QStringLiteral("初始化系统失败") : QStringLiteral("清除数据失败")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("没有改变")), qPrintable(e.message()));
        }
        QVERIFY(set.db().isOpen());
        QCOMPARE(figures(set.db()), before);
    }

    // Another client has the account set open: clearing, initialising and restoring are refused.
    void refusedWhileAnotherClientHasTheAccountSetOpen_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("清除数据") << QStringLiteral("clear");
        QTest::newRow("初始化系统") << QStringLiteral("initialise");
        QTest::newRow("恢复数据") << QStringLiteral("restore");
        if (!onPostgres())
            QTest::newRow("压缩") << QStringLiteral("compact");
    }

    void refusedWhileAnotherClientHasTheAccountSetOpen()
    {
        QFETCH(QString, operation);
        DocumentSet set;
        enterBusiness(set);
        const QString backup = BackupDatabase(set.session(), tempPath(set, QStringLiteral("b")));
        Document more = purchase(QStringLiteral("西山五金"), QStringLiteral("螺丝刀"), QStringLiteral("5"), QStringLiteral("12"));
        QVERIFY(!set.saveOk(more).isEmpty());
        const QStringList before = figures(set.db());
        auto plan = RestorePlan::prepare(set.session(), backup);
        auto other = set.openSecondConnection();
        QCOMPARE(Query(*other, QStringLiteral("select count(*) from t_inout")).exec().raw().next(), true);
        try {
            if (operation == QLatin1String("clear"))
                ClearBusinessData(set.session());
            else if (operation == QLatin1String("initialise"))
                InitialiseSystem(set.session());
            else if (operation == QLatin1String("restore"))
                plan->apply();
            else
                CompactDatabase(set.session());
            QFAIL("the operation ran under another client");
        } catch (const UserError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("正在被其他程序或其他电脑使用")), qPrintable(e.message()));
        }
        QVERIFY(set.db().isOpen());
        QCOMPARE(figures(set.db()), before);
        other.reset();
        // Once the other client has gone, the same operation runs.
        if (operation == QLatin1String("restore")) {
            plan->apply();
            QCOMPARE(set.count(QStringLiteral("t_inout")), 3);
        } else if (operation == QLatin1String("clear")) {
            ClearBusinessData(set.session());
            QCOMPARE(set.count(QStringLiteral("t_inout")), 0);
        }
    }

    // Compaction keeps every figure and, on SQLite, gives the space of deleted rows back.
    void compactKeepsTheData()
    {
        DocumentSet set;
        enterBusiness(set);
        const QStringList before = figures(set.db());
        if (!onPostgres()) {
            set.db().exec(QStringLiteral("create table t_filler (x text)"));
            set.db().exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<20000) "
                                         "insert into t_filler select hex(randomblob(100)) from n"));
            set.db().exec(QStringLiteral("drop table t_filler"));
            set.db().exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
        }
        const qint64 sizeBefore = QFileInfo(set.session().CurrentAccountSet.dbFile).size();
        CompactDatabase(set.session());
        QVERIFY(set.db().isOpen());
        QCOMPARE(figures(set.db()), before);
        if (!onPostgres()) {
            QVERIFY(QFileInfo(set.session().CurrentAccountSet.dbFile).size() < sizeBefore / 2);
            QVERIFY(!QFileInfo::exists(set.session().CurrentAccountSet.dbFile + QStringLiteral(".compact")));
        }
    }

    // Only the newest copies are kept; switched off, none is made.
    void automaticBackupKeepsTheNewest()
    {
        DocumentSet set;
        set.session().CurrentOperator = QStringLiteral("超级用户");
        QFile config(set.session().configPath());
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("[系统参数]\r\n自动备份份数=3\r\n").toUtf8());
        config.close();
        QStringList made;
        for (int day = 1; day <= 5; ++day) {
            setToday(QDate(2026, 4, day));
            const AutoBackupResult r = runAutomaticBackup(set.session());
            QVERIFY(r.made);
            made << r.file;
        }
        QCOMPARE(automaticBackups(set.session()), made.mid(2));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("[系统参数]\r\n自动备份=0\r\n").toUtf8());
        config.close();
        setToday(QDate(2026, 4, 9));
        QVERIFY(!runAutomaticBackup(set.session()).made);
    }

    // pg_dump and pg_restore must be at least as new as the server: the configured folder comes first, a
    // tool that is too old is passed over, and when none fits the message says what was found and how to
    // point at the right one.
    void clientToolsMatchTheServerVersion_data()
    {
        QTest::addColumn<int>("configuredVersion");
        QTest::addColumn<int>("serverVersion");
        QTest::addColumn<bool>("found");
        QTest::newRow("configured folder of the same version") << 15 << 15 << true;
        QTest::newRow("configured folder newer than the server") << 17 << 15 << true;
        QTest::newRow("configured folder too old, none elsewhere") << 9 << 99 << false;
    }

    void clientToolsMatchTheServerVersion()
    {
        QFETCH(int, configuredVersion);
        QFETCH(int, serverVersion);
        QFETCH(bool, found);
        QTemporaryDir dir;
        const QString tool = dir.filePath(QStringLiteral("pg_dump"));
        writeFile(tool, QStringLiteral("#!/bin/sh\necho 'pg_dump (PostgreSQL) %1.2'\n").arg(configuredVersion).toUtf8());
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        try {
            const QString chosen = findPgTool(QStringLiteral("pg_dump"), serverVersion, dir.path());
            QVERIFY(found);
            QCOMPARE(chosen, tool);
        } catch (const UserError &e) {
            QVERIFY2(!found, qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("版本太旧")) && e.message().contains(QStringLiteral("pgbin=")),
                     qPrintable(e.message()));
        }
    }

    // A restore brings back the data of a backup, not code someone added to it: the backup's trigger
    // does not run on the next save, the bill print reads the real amounts, the added objects are named
    // before the restore, and `check` finds nothing afterwards.
    void restoreBringsBackDataNotCode_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("named");
        QTest::newRow("a trigger blanking passwords") << QStringLiteral("trigger") << QStringLiteral("tr_evil");
        // A changed definition under the program's own name: the archive of the server names no new object.
        QTest::newRow("a view printing ten times the amounts")
            << QStringLiteral("view") << (onPostgres() ? QString() : QStringLiteral("q_inout"));
        QTest::newRow("an index of its own") << QStringLiteral("index") << QStringLiteral("ix_evil");
    }

    void restoreBringsBackDataNotCode()
    {
        QFETCH(QString, planted);
        QFETCH(QString, named);
        DocumentSet set;
        enterBusiness(set);
        const QStringList clean = figures(set.db());
        plant(set.db(), planted);
        const QString backup = BackupDatabase(set.session(), tempPath(set, QStringLiteral("planted")));

        auto plan = RestorePlan::prepare(set.session(), backup);
        if (!named.isEmpty()) {
            QVERIFY2(plan->foreignObjects().join(QLatin1Char(' ')).contains(named), qPrintable(plan->foreignObjects().join(QLatin1Char(' '))));
            QVERIFY2(plan->describe().contains(named), qPrintable(plan->describe()));
        }
        plan->apply();
        QCOMPARE(foreignSchemaObjects(set.db()), QStringList());
        QCOMPARE(checkAccountSet(set.db()), QStringList());
        QCOMPARE(figures(set.db()), clean);
        QVERIFY(printedAmountsAreTheLines(set.db()));
        Document more = purchase(QStringLiteral("西山五金"), QStringLiteral("螺丝刀"), QStringLiteral("5"), QStringLiteral("12"));
        QVERIFY(!set.saveOk(more).isEmpty());
        QCOMPARE(set.scalar(QStringLiteral("select userpass from t_pwd where username='张三'")).toString(), QStringLiteral("x"));
    }

    // `check` names what was planted in a live account set.
    void checkNamesForeignObjects_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("finding");
        QTest::newRow("a trigger") << QStringLiteral("trigger") << QStringLiteral("不属于本系统的触发器 tr_evil（数据表 t_inout）");
        QTest::newRow("a changed view") << QStringLiteral("view") << QStringLiteral("视图 q_inout 的定义被改动过");
        QTest::newRow("an index") << QStringLiteral("index") << QStringLiteral("不属于本系统的索引 ix_evil（数据表 t_inout）");
    }

    void checkNamesForeignObjects()
    {
        QFETCH(QString, planted);
        QFETCH(QString, finding);
        DocumentSet set;
        enterBusiness(set);
        QCOMPARE(checkAccountSet(set.db()), QStringList());
        plant(set.db(), planted);
        const QString found = checkAccountSet(set.db()).join(QLatin1Char('\n'));
        QVERIFY2(found.contains(QStringLiteral("数据库结构：")) && found.contains(finding), qPrintable(found));
    }

    // A backup never replaces an account set's file, the program's own files or, unasked, a file that
    // is no backup of this account set; an empty name is refused.
    void backupTargetsThatAreRefusedOrAsked_data()
    {
        QTest::addColumn<QString>("typed");    // relative to the program folder
        QTest::addColumn<QString>("existing"); // the file there before, relative too; empty: none
        QTest::addColumn<QString>("outcome");  // refused, asked, written
        QTest::addColumn<QString>("says");
        const QString ext = backupExtension(testEngine());
        QTest::newRow("empty name") << QString() << QString() << QStringLiteral("refused") << QStringLiteral("起一个名字");
        QTest::newRow("only the extension") << ext << QString() << QStringLiteral("refused") << QStringLiteral("起一个名字");
        QTest::newRow("the template of new account sets") << QStringLiteral("data/kestora.db") << QStringLiteral("data/kestora.db")
                                                          << QStringLiteral("refused") << QStringLiteral("程序自己的文件夹");
        QTest::newRow("another account set's file") << QStringLiteral("data/002.db") << QStringLiteral("data/002.db")
                                                    << QStringLiteral("refused") << QStringLiteral("程序自己的文件夹");
        QTest::newRow("a print template") << QStringLiteral("reports/进货单.xml") << QStringLiteral("reports/进货单.xml")
                                          << QStringLiteral("refused") << QStringLiteral("程序自己的文件夹");
        QTest::newRow("a file of the program folder") << QStringLiteral("ph.ini") + ext << QStringLiteral("ph.ini") + ext
                                                      << QStringLiteral("refused") << QStringLiteral("程序自己的文件夹");
        QTest::newRow("an existing file of something else") << QStringLiteral("elsewhere/notes") + ext
                                                            << QStringLiteral("elsewhere/notes") + ext << QStringLiteral("asked")
                                                            << QStringLiteral("不是账套【");
        QTest::newRow("an earlier backup of this account set") << QStringLiteral("elsewhere/earlier") << QString()
                                                               << QStringLiteral("written") << QString();
        QTest::newRow("the backup folder") << QStringLiteral("data/backup/mine") << QString() << QStringLiteral("written") << QString();
    }

    void backupTargetsThatAreRefusedOrAsked()
    {
        QFETCH(QString, typed);
        QFETCH(QString, existing);
        QFETCH(QString, outcome);
        QFETCH(QString, says);
        DocumentSet set;
        enterBusiness(set);
        const QString app = set.appDir();
        const QByteArray before = QStringLiteral("这个文件不是备份。\n").toUtf8();
        if (!existing.isEmpty()) {
            QDir().mkpath(QFileInfo(app + existing).absolutePath());
            writeFile(app + existing, before);
        }
        QDir().mkpath(app + QStringLiteral("elsewhere"));
        const QString file = typed.isEmpty() ? QString() : app + typed;
        if (outcome == QLatin1String("written") && typed.contains(QLatin1String("earlier")))
            BackupDatabase(set.session(), file);
        const QStringList filesBefore = QDir(app).entryList(QDir::Files) + QDir(app + QStringLiteral("reports")).entryList(QDir::Files)
                                        + QDir(app + QStringLiteral("data")).entryList(QDir::Files);
        const BackupTargetCheck check = checkBackupTarget(set.session(), withBackupExtension(file, set.db().engine()));
        if (outcome == QLatin1String("refused")) {
            QVERIFY2(check.refusal.contains(says), qPrintable(check.refusal));
        } else if (outcome == QLatin1String("asked")) {
            QVERIFY2(check.refusal.isEmpty() && check.question.contains(says), qPrintable(check.question));
        } else {
            QCOMPARE(check.refusal, QString());
            QCOMPARE(check.question, QString());
        }
        try {
            BackupDatabase(set.session(), file);
            QCOMPARE(outcome, QStringLiteral("written"));
        } catch (const UserError &e) {
            QVERIFY2(outcome != QLatin1String("written"), qPrintable(e.message()));
            if (!existing.isEmpty())
                QCOMPARE(readAll(app + existing), before);
            const QStringList filesAfter = QDir(app).entryList(QDir::Files) + QDir(app + QStringLiteral("reports")).entryList(QDir::Files)
                                           + QDir(app + QStringLiteral("data")).entryList(QDir::Files);
            QCOMPARE(filesAfter, filesBefore);
        }
        if (outcome == QLatin1String("asked")) {
            // Asked and confirmed: written, and restorable.
            const QString written = BackupDatabase(set.session(), file, {}, true);
            QCOMPARE(RestorePlan::prepare(set.session(), written)->info().documents, 3);
        }
    }

    // One maintenance operation at a time per account set: while another program holds the account
    // set for one, compacting, clearing, initialising and restoring are refused and change nothing.
    void refusedWhileAnotherMaintenanceHoldsTheAccountSet_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("清除数据") << QStringLiteral("clear");
        QTest::newRow("初始化系统") << QStringLiteral("initialise");
        if (!onPostgres()) {
            QTest::newRow("恢复数据") << QStringLiteral("restore");
            QTest::newRow("压缩") << QStringLiteral("compact");
        }
    }

    void refusedWhileAnotherMaintenanceHoldsTheAccountSet()
    {
        QFETCH(QString, operation);
        DocumentSet set;
        enterBusiness(set);
        const QString backup = BackupDatabase(set.session(), tempPath(set, QStringLiteral("b")));
        const QStringList before = figures(set.db());
        auto plan = RestorePlan::prepare(set.session(), backup);
        std::unique_ptr<GateHolder> gate;
        QProcess holder;
        if (onPostgres()) {
            // Another program's maintenance holds the lock for a few seconds (and counts as a client: the
            // refusal must name the maintenance, which comes first). The session's connection, opened
            // again after the refusal, waits for it like any writer.
            const ConnectionSettings server = set.settings();
            holder.start(QStringLiteral("psql"), {QStringLiteral("-h"), server.host, QStringLiteral("-p"), QString::number(server.port),
                                                  QStringLiteral("-U"), server.user, QStringLiteral("-d"), server.database, QStringLiteral("-c"),
                                                  maintenanceLockStatement(true, true) + QStringLiteral(", pg_sleep(4)")});
            QVERIFY(holder.waitForStarted(5000));
            bool held = false;
            for (int i = 0; i < 100 && !held; ++i) {
                held = set.scalar(QStringLiteral("select count(*) from pg_locks where locktype='advisory' and classid=7001 "
                                                 "and mode='ExclusiveLock' and granted"))
                           .toInt()
                       > 0;
                if (!held)
                    QThread::msleep(50);
            }
            QVERIFY(held);
        } else {
            gate = std::make_unique<GateHolder>(set.settings().sqliteFile, 30);
            QVERIFY(gate->holding());
        }
        try {
            if (operation == QLatin1String("clear"))
                ClearBusinessData(set.session());
            else if (operation == QLatin1String("initialise"))
                InitialiseSystem(set.session());
            else if (operation == QLatin1String("restore"))
                plan->apply();
            else
                CompactDatabase(set.session());
            QFAIL("the operation ran beside another maintenance");
        } catch (const UserError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("正在进行另一项数据维护")), qPrintable(e.message()));
        }
        QVERIFY(set.db().isOpen());
        QCOMPARE(figures(set.db()), before);
        gate.reset();
        holder.waitForFinished(10000);
        if (operation == QLatin1String("clear")) {
            ClearBusinessData(set.session());
            QCOMPARE(set.count(QStringLiteral("t_inout")), 0);
        }
    }

    // A client that opens the account set while a maintenance operation holds it waits and then opens
    // the file as the operation left it, never the file being replaced.
    void aClientWaitsAtTheGateOfAMaintenance()
    {
        if (onPostgres())
            return; // the gate guards a file; the server's saves wait on the maintenance lock (below)
        DocumentSet set;
        enterBusiness(set);
        const QString released = tempPath(set, QStringLiteral("released"));
        GateHolder gate(set.settings().sqliteFile, 1.5, released);
        QVERIFY(gate.holding());
        Database client;
        client.open(set.settings());
        QVERIFY2(QFileInfo::exists(released), "the client opened the file while a maintenance held it");
        QCOMPARE(Query(client, QStringLiteral("select count(*) from t_inout")).exec().raw().next(), true);
    }

    // PostgreSQL: a save waits while the account set is held for clearing (so it lands in the safety
    // copy or after the clearing, never in between), and goes through once it is let go.
    void aSaveWaitsWhileTheAccountSetIsCleared()
    {
        if (!onPostgres())
            return; // SQLite: the clearing holds the file itself in exclusive mode
        DocumentSet set;
        enterBusiness(set);
        auto clearing = set.openSecondConnection();
        clearing->exec(maintenanceLockStatement(true, true));
        set.db().exec(QStringLiteral("set lock_timeout = '300ms'"));
        Document waiting = purchase(QStringLiteral("西山五金"), QStringLiteral("螺丝刀"), QStringLiteral("5"), QStringLiteral("12"));
        const SaveResult r = set.save(waiting);
        QVERIFY2(!r.ok, "a save went through while the account set was being cleared");
        QCOMPARE(set.count(QStringLiteral("t_inout")), 3);
        clearing->exec(maintenanceUnlockStatement());
        Document later = purchase(QStringLiteral("西山五金"), QStringLiteral("螺丝刀"), QStringLiteral("5"), QStringLiteral("12"));
        QVERIFY(!set.saveOk(later).isEmpty());
    }

    // Switching the costing method retries a collision with other clients like a save does, and the
    // user reads no engine text when it keeps colliding.
    void costingSwitchRetriesCollisionsWithoutEngineText()
    {
        if (!onPostgres())
            return; // SQLite's write transactions run one at a time: no deadlock between clients
        DocumentSet set;
        enterBusiness(set);
        set.db().exec(QStringLiteral("create function f_collide() returns trigger language plpgsql as $f$ begin "
                                     "raise exception 'deadlock detected' using errcode = '40P01'; end $f$"));
        set.db().exec(QStringLiteral("create trigger tr_collide before insert or update on t_param for each row execute function f_collide()"));
        const CostingSwitchResult r = switchCostingMethod(set.session(), CostingMethod::MovingAverage);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(transientFailureText()), qPrintable(r.message));
        QVERIFY2(!r.message.contains(QStringLiteral("deadlock")), qPrintable(r.message));
        set.db().exec(QStringLiteral("drop trigger tr_collide on t_param"));
        QCOMPARE(costingMethod(set.db()), CostingMethod::LastPrice);
        QVERIFY(switchCostingMethod(set.session(), CostingMethod::MovingAverage).ok);
    }

    // A backup made by an earlier version (no stock summary, no parameters table) is brought up to date
    // when it is restored, as on entering: the check finds nothing and the stock reports read it.
    void restoredOlderBackupIsUpgraded()
    {
        DocumentSet set;
        enterBusiness(set);
        const QStringList current = figures(set.db());
        if (onPostgres()) {
            set.db().exec(QStringLiteral("drop trigger tr_stocksum_line on t_inoutd"));
            set.db().exec(QStringLiteral("drop trigger tr_stocksum_head on t_inout"));
        } else {
            for (const char *t : {"line_insert", "line_delete", "line_update", "head_insert", "head_delete", "head_update"})
                set.db().exec(QStringLiteral("drop trigger tr_stocksum_%1").arg(QLatin1String(t)));
        }
        set.db().exec(QStringLiteral("drop table t_stocksum"));
        set.db().exec(QStringLiteral("drop table t_param"));
        const QString old = BackupDatabase(set.session(), tempPath(set, QStringLiteral("older")));
        upgradeAccountSet(set.db());
        Document more = purchase(QStringLiteral("西山五金"), QStringLiteral("螺丝刀"), QStringLiteral("5"), QStringLiteral("12"));
        QVERIFY(!set.saveOk(more).isEmpty());

        RestorePlan::prepare(set.session(), old)->apply();
        QVERIFY(hasTable(set.db(), QStringLiteral("t_stocksum")));
        QVERIFY(hasTable(set.db(), QStringLiteral("t_param")));
        QCOMPARE(checkAccountSet(set.db()), QStringList());
        QCOMPARE(figures(set.db()), current);
    }
};

VELMORA_TEST(TestMaintenance)
#include "tst_maintenance.moc"
