/*
 * Runs the maintenance commands end to end: backup, restore, clear-business, initialise, compact
 * and check. MaintenanceFolder builds a program folder holding one account set, fills it with
 * purchase bills through the same library save path the bill window uses, and reads document
 * counts and integrity findings straight from the database, bypassing the tool. Its run() adds
 * --dir and --account and can set VELMORA_KILL_AT, so the tool is killed at a named step. Tests
 * then compare documents() and findings() to show whether the set holds the old or the new data.
 * ext() gives the backup extension for the engine under test.
 */
#include "cli_tool.h"
#include "test_support.h"

#include "../documents/document_fixture.h"

#include "app/account_sets.h"
#include "data/server_admin.h"
#include "documents/integrity.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// A program folder with one account set of the engine under test, filled through the save path.
class MaintenanceFolder
{
public:
    // The set is created at construction, so every test starts from an account set with no bills;
    // each test checks created() first.
    MaintenanceFolder()
    {
        m_appDir = m_dir.path() + QLatin1Char('/');
        configureProgramFolder(m_appDir);
        m_code = m_codes.next();
        // The result is kept rather than asserted here, and tests check it through created().
        m_created = createAccountSet(m_appDir, m_code, QStringLiteral("维护")).ok;
    }
    // On a pg run, every database whose name matches velmora_% is dropped, including leftovers
    // from other tests.
    ~MaintenanceFolder()
    {
        if (!onPostgres())
            return;
        // Any exception is swallowed so that cleanup can never throw out of the destructor.
        try {
            // What a killed restore may leave on the server under its working names.
            const ConnectionSettings server = postgresServer();
            Database db;
            ConnectionSettings admin = server;
            // The listing runs through the postgres database, not the set under test.
            admin.database = QStringLiteral("postgres");
            db.open(admin);
            Query q(db, QStringLiteral("select datname from pg_database where datname like 'velmora_%'"));
            q.exec();
            QStringList names;
            while (q.next())
                names << q.value(0).toString();
            // The names are collected and the connection closed before any database is dropped.
            db.close();
            for (const QString &n : names)
                dropPostgresDatabase(server, n);
        } catch (...) {
        }
    }

    bool created() const { return m_created; }
    QString appDir() const { return m_appDir; }
    QString code() const { return m_code; }

    // Saves n purchase bills the way the bill window does.
    void addBills(int n, int from = 0)
    {
        // The session is set up by hand: program folder, entry into the set, then the super user
        // as current operator.
        SessionScope scope;
        Session &s = scope.get();
        s.AppDir = m_appDir;
        const EnterResult entered = enterAccountSet(s, m_code);
        QVERIFY2(entered.ok(), qPrintable(entered.fullText()));
        s.CurrentOperator = QStringLiteral("超级用户");
        // from offsets the numbering so a second call adds new goods: addBills(2, 3) saves 货品3 and
        // 货品4.
        for (int i = from; i < from + n; ++i) {
            // Kind 2001 is the purchase bill. The supplier name cycles through three names via i %
            // 3; for example i = 4 gives 供货商1.
            Document d = newDocument(
                2001, QStringLiteral("供货商%1").arg(i % 3),
                {goodsLine(QStringLiteral("货品%1").arg(i), QStringLiteral("10"), QStringLiteral("2.5"), QStringLiteral("一号库"))});
            // New supplier and goods names from the bill are added to the session's lists before
            // the bill is checked and stored.
            addNewNames(s.lists(), d);
            QVERIFY(checkDocument(s, d).passed());
            const SaveResult r = storeDocument(s, d, 1);
            QVERIFY2(r.ok, qPrintable(r.fullMessage()));
        }
    }

    // The documents stored and the findings of the integrity check, read straight from the database.
    int documents()
    {
        Database db;
        openDatabase(db);
        Query q(db, QStringLiteral("select count(*) from t_inout"));
        q.exec();
        // If the count query returns no row, -1 is returned, so any comparison with a real count
        // fails.
        return q.next() ? q.value(0).toInt() : -1;
    }
    QStringList findings()
    {
        Database db;
        openDatabase(db);
        // An empty list means the integrity check found nothing.
        return checkAccountSet(db);
    }

    ToolRun run(const QStringList &args, const QString &killAt = QString()) const
    {
        QHash<QString, QString> env;
        // The kill step is passed to the tool through its environment only when one is named;
        // otherwise the environment holds nothing extra.
        if (!killAt.isEmpty())
            env.insert(QStringLiteral("VELMORA_KILL_AT"), killAt);
        // The folder and account set always come first, so tests pass only the command and its own
        // options.
        return runTool(QStringList{QStringLiteral("--dir"), m_appDir, QStringLiteral("--account"), m_code} + args, env);
    }

private:
    // Opens the set's database directly: the code names the database on the server, or the file
    // data/CODE.db on SQLite.
    void openDatabase(Database &db)
    {
        if (onPostgres()) {
            ConnectionSettings s = postgresServer();
            s.database = m_code;
            db.open(s);
        } else {
            db.open(ConnectionSettings::sqlite(m_appDir + QStringLiteral("data/") + m_code + QStringLiteral(".db")));
        }
    }

    QTemporaryDir m_dir;
    QString m_appDir;
    // The code prefix differs from the one used by tst_cli, and each folder draws one code from
    // it.
    TestCodes m_codes{QStringLiteral("vmnt")};
    QString m_code;
    bool m_created = false;
};

// On pg a backup is a .dump file; on SQLite it is a .db copy.
QString ext()
{
    return onPostgres() ? QStringLiteral(".dump") : QStringLiteral(".db");
}

} // namespace

class TestCliMaintenance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // backup → more bills → restore --yes: the backup's documents are back; without --yes restore only
    // shows what the backup holds.
    void backupAndRestore()
    {
        MaintenanceFolder f;
        QVERIFY(f.created());
        f.addBills(3);
        // The name is given without an extension; the tool adds ext(), as the success message
        // shows.
        const QString file = f.appDir() + QStringLiteral("第一次备份");
        ToolRun r = f.run({QStringLiteral("backup"), file});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("备份成功！") + QDir::toNativeSeparators(file + ext()) + QLatin1Char('\n'));
        // Bills 3 and 4 are added after the backup, bringing the set to 5 documents.
        f.addBills(2, 3);
        QCOMPARE(f.documents(), 5);

        // Without --yes, restore exits with 2 and only describes the backup (3 documents), leaving
        // all 5 in place.
        r = f.run({QStringLiteral("restore"), file + ext()});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.out.contains(QStringLiteral("单据数：3")), qPrintable(r.out));
        QVERIFY2(r.err.contains(QStringLiteral("--yes")), qPrintable(r.err));
        QCOMPARE(f.documents(), 5);

        r = f.run({QStringLiteral("restore"), file + ext(), QStringLiteral("--yes")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        // The message says what the account set holds now.
        QVERIFY2(r.out.contains(QStringLiteral("恢复成功！")) && r.out.contains(QStringLiteral("单据 3 张"))
                     && r.out.contains(QStringLiteral("恢复前的数据保存在 ")),
                 qPrintable(r.out));
        // The two later bills are gone and the backup's three remain, and the integrity check
        // finds nothing.
        QCOMPARE(f.documents(), 3);
        QCOMPARE(f.findings(), QStringList());
    }

    void destructiveCommandsNeedYesAndRights_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("problem");
        QTest::newRow("clear-business without --yes") << QStringList{QStringLiteral("clear-business")} << QStringLiteral("--yes");
        QTest::newRow("initialise without --yes") << QStringList{QStringLiteral("initialise")} << QStringLiteral("--yes");
        // 张三 is added with password pw by the test body before each row runs.
        QTest::newRow("initialise by an operator")
            << QStringList{QStringLiteral("--user"), QStringLiteral("张三"),       QStringLiteral("--password"),
                           QStringLiteral("pw"),     QStringLiteral("initialise"), QStringLiteral("--yes")}
            << QStringLiteral("只有超级用户才能使用 initialise 命令！");
        QTest::newRow("restore by an operator")
            << QStringList{QStringLiteral("--user"),  QStringLiteral("张三"), QStringLiteral("--password"), QStringLiteral("pw"),
                           QStringLiteral("restore"), QStringLiteral("x"),    QStringLiteral("--yes")}
            << QStringLiteral("只有超级用户才能使用 restore 命令！");
        // "TEXT" is replaced with the path of a small text file written by the test.
        QTest::newRow("restore of a text file") << QStringList{QStringLiteral("restore"), QStringLiteral("TEXT"), QStringLiteral("--yes")}
                                                << QStringLiteral("不是本系统的备份文件");
    }

    void destructiveCommandsNeedYesAndRights()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, problem);
        MaintenanceFolder f;
        QVERIFY(f.created());
        // Two bills are saved, so a document count of 2 after the refusal shows that nothing was
        // cleared or replaced.
        f.addBills(2);
        QVERIFY(
            f.run({QStringLiteral("operator"), QStringLiteral("add"), QStringLiteral("1"), QStringLiteral("张三"), QStringLiteral("pw")})
                .exitCode
            == 0);
        const QString text = f.appDir() + QStringLiteral("说明.txt");
        QFile t(text);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("hello, this is no backup\n");
        t.close();
        // Replaces the placeholder with the file's full path; rows without "TEXT" stay unchanged.
        args.replaceInStrings(QStringLiteral("TEXT"), text);
        const ToolRun r = f.run(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(problem), qPrintable(r.err));
        // Every refusal must leave the data as it was.
        QCOMPARE(f.documents(), 2);
    }

    void clearAndInitialise()
    {
        MaintenanceFolder f;
        QVERIFY(f.created());
        f.addBills(2);
        // clear-business keeps a copy of the data and names it in its message.
        ToolRun r = f.run({QStringLiteral("clear-business"), QStringLiteral("--yes")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith(QStringLiteral("清除数据成功! 清除前的数据保存在 ")), qPrintable(r.out));
        // All documents are removed, and the emptied set still passes the integrity check.
        QCOMPARE(f.documents(), 0);
        QCOMPARE(f.findings(), QStringList());
        // compact needs no --yes, because it does not change the data.
        r = f.run({QStringLiteral("compact")});
        QCOMPARE(r.out, QStringLiteral("数据库压缩成功!\n"));
        r = f.run({QStringLiteral("initialise"), QStringLiteral("--yes")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith(QStringLiteral("初始化系统成功！请重新运行系统！")), qPrintable(r.out));
        // The next run finds no operators and creates the first one, as the login does.
        r = f.run({QStringLiteral("operator"), QStringLiteral("list")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("000\t超级用户\n"));
    }

    // The tool killed at each step of an operation: the account set opens, passes the check, and holds
    // either the data from before or the data after — never a mix.
    void killedHalfWayLeavesOldOrNewData_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("killAt");
        // Rows with 5 expect the state from before the command; -1 expects the three documents the
        // backup holds.
        QTest::addColumn<int>("before"); // documents before the command; -1: the backup's 3
        QTest::newRow("backup: copy written") << QStringLiteral("backup") << QStringLiteral("copy-written") << 5;
        QTest::newRow("clear: tables emptied, not committed") << QStringLiteral("clear-business") << QStringLiteral("tables-emptied") << 5;
        QTest::newRow("initialise: tables emptied, not committed") << QStringLiteral("initialise") << QStringLiteral("tables-emptied") << 5;
        QTest::newRow("clear: safety copy being written") << QStringLiteral("clear-business") << QStringLiteral("copy-written") << 5;
        QTest::newRow("restore: safety copy made") << QStringLiteral("restore") << QStringLiteral("restore-safety-copied") << 5;
        QTest::newRow("restore: replaced") << QStringLiteral("restore") << QStringLiteral("restore-replaced") << -1;
        // compact is tested only on SQLite, where it works on the set's file.
        if (!onPostgres()) {
            QTest::newRow("compact: copy checked") << QStringLiteral("compact") << QStringLiteral("compact-copied") << 5;
            QTest::newRow("compact: renamed") << QStringLiteral("compact") << QStringLiteral("compact-replaced") << 5;
        }
    }

    void killedHalfWayLeavesOldOrNewData()
    {
        QFETCH(QString, command);
        QFETCH(QString, killAt);
        QFETCH(int, before);
        MaintenanceFolder f;
        QVERIFY(f.created());
        f.addBills(3);
        const QString backup = f.appDir() + QStringLiteral("b") + ext();
        // The backup holds 3 documents; two more are then saved, so the set holds 5 before the
        // killed command.
        QCOMPARE(f.run({QStringLiteral("backup"), backup}).exitCode, 0);
        f.addBills(2, 3);

        QStringList args{command};
        // backup gets a new target file and restore gets the earlier backup with --yes. compact
        // takes nothing, and the other commands take only --yes.
        if (command == QLatin1String("backup"))
            args << f.appDir() + QStringLiteral("killed") + ext();
        else if (command == QLatin1String("restore"))
            args << backup << QStringLiteral("--yes");
        else if (command != QLatin1String("compact"))
            args << QStringLiteral("--yes");
        const ToolRun killed = f.run(args, killAt);
        // The kill must really happen; if it does not, the tool's output is printed.
        QVERIFY2(killed.crashed, qPrintable(killed.out + killed.err));

        // After the kill, the set holds either its 5 documents or, once restore has replaced the
        // data, the backup's 3.
        QCOMPARE(f.documents(), before < 0 ? 3 : before);
        QCOMPARE(f.findings(), QStringList());
        const ToolRun check = f.run({QStringLiteral("check")});
        QCOMPARE(check.exitCode, 0);
        // A backup killed midway must not leave a partial file under the target name.
        if (command == QLatin1String("backup"))
            QVERIFY(!QFileInfo::exists(f.appDir() + QStringLiteral("killed") + ext()));
        // The next run of the same command finishes the job.
        const ToolRun again = f.run(args);
        // The same arguments, run without the kill, must now succeed.
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        QCOMPARE(f.findings(), QStringList());
    }

    // backup over a file that is no backup of the account set needs --force; an empty name is refused
    // and nothing is written.
    void backupOverAFileNeedsForce()
    {
        MaintenanceFolder f;
        QVERIFY(f.created());
        f.addBills(2);
        QDir().mkpath(f.appDir() + QStringLiteral("elsewhere"));
        // A file with the backup extension but ordinary content, in a folder of its own.
        const QString other = f.appDir() + QStringLiteral("elsewhere/报表") + ext();
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a backup\n");
        file.close();
        // The tool will not overwrite a file that is not a backup of this set unless --force is
        // given, and the file's content is left untouched.
        ToolRun r = f.run({QStringLiteral("backup"), other});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QStringLiteral("--force")), qPrintable(r.err));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not a backup\n"));
        file.close();
        // With --force the file is overwritten by a real backup, so the next plain backup to the
        // same path goes through.
        r = f.run({QStringLiteral("backup"), other, QStringLiteral("--force")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        // A backup of this account set is overwritten by the next one without asking.
        r = f.run({QStringLiteral("backup"), other});
        QCOMPARE(r.exitCode, 0);

        // A snapshot of the working directory, hidden files included, to show that an empty name
        // writes nothing there.
        const QStringList before = QDir(QDir::currentPath()).entryList(QDir::Files | QDir::Hidden);
        r = f.run({QStringLiteral("backup"), QString()});
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.err.contains(QStringLiteral("起一个名字")), qPrintable(r.err));
        QCOMPARE(QDir(QDir::currentPath()).entryList(QDir::Files | QDir::Hidden), before);
    }

    // restore --yes is the way out of a damaged account file: it works on it, keeping it aside.
    void restoreReplacesADamagedFile()
    {
        if (onPostgres())
            return; // the server keeps its own files
        MaintenanceFolder f;
        QVERIFY(f.created());
        // 150 bills give t_inoutd more than two leaf pages, so a middle one can be damaged while
        // other pages stay sound.
        f.addBills(150);
        const QString backup = f.appDir() + QStringLiteral("sound") + ext();
        QCOMPARE(f.run({QStringLiteral("backup"), backup}).exitCode, 0);
        // 512 bytes over a leaf page of the lines, as the failing disk wrote them.
        const QString file = f.appDir() + QStringLiteral("data/") + f.code() + QStringLiteral(".db");
        qint64 page = 0;
        qint64 pageSize = 0;
        {
            Database db;
            db.open(ConnectionSettings::sqlite(file));
            // dbstat lists each page of each table with its type; only the leaf pages of the bill
            // lines are taken.
            Query q(db, QStringLiteral("select pageno from dbstat where name='t_inoutd' and pagetype='leaf' order by pageno"));
            q.exec();
            QList<qint64> leaves;
            while (q.next())
                leaves << q.value(0).toLongLong();
            QVERIFY(leaves.size() > 2);
            // The middle leaf is chosen; with five leaves that is the one at index 2.
            page = leaves.at(leaves.size() / 2);
            Query size(db, QStringLiteral("pragma page_size"));
            size.exec();
            QVERIFY(size.next());
            pageSize = size.value(0).toLongLong();
        }
        {
            QFile damaged(file);
            QVERIFY(damaged.open(QIODevice::ReadWrite));
            // SQLite numbers pages from 1, so page p starts at (p - 1) × page size; page 10 with
            // 4096-byte pages starts at byte 36864.
            QVERIFY(damaged.seek((page - 1) * pageSize));
            damaged.write(QByteArray(512, '\x5a'));
        }
        // The damage must be visible to check before restore is tried.
        QVERIFY(f.run({QStringLiteral("check")}).exitCode != 0);
        const ToolRun r = f.run({QStringLiteral("restore"), backup, QStringLiteral("--yes")});
        // Entering still warns of the damage (on the error output); the restore goes through.
        QCOMPARE(r.exitCode, 0);
        // The restore output also says the file was damaged.
        QVERIFY2(r.out.contains(QStringLiteral("恢复成功！")) && r.out.contains(QStringLiteral("已损坏")), qPrintable(r.out + r.err));
        // All 150 bills from the backup are back, and both the integrity check and the tool's
        // check find nothing.
        QCOMPARE(f.documents(), 150);
        QCOMPARE(f.findings(), QStringList());
        QCOMPARE(f.run({QStringLiteral("check")}).exitCode, 0);
    }

    void helpListsTheMaintenanceCommands()
    {
        QProcess p;
        // The tool is started directly through its build path, without --dir, because --help needs
        // no program folder.
        p.start(QStringLiteral(VELMORA_CLI_PATH), {QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(60000));
        const QString help = QString::fromUtf8(p.readAllStandardOutput());
        for (const char *line : {"backup FILE", "restore FILE --yes", "compact", "clear-business --yes", "initialise --yes"})
            QVERIFY2(help.contains(QLatin1String(line)), line);
    }
};

VELMORA_TEST(TestCliMaintenance)
#include "tst_cli_maintenance.moc"
