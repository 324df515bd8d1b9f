#include "test_support.h"

#include "app/account_sets.h"
#include "data/lookup_lists.h"
#include "data/schema.h"
#include "data/server_admin.h"
#include "data/account_params.h"
#include "data/schema_upgrade.h"
#include "documents/sale_prices.h"
#include "reports/report_conditions.h"
#include "reports/report_result.h"
#include "reports/report_runner.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace velmora;
using namespace velmora::test;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// A fresh program folder with its own session, configured for the engine under test: on a pg run
// config.ini points [DataSource] at the test server, so account sets are databases there.
class AppFolder
{
public:
    AppFolder()
    {
        m_appDir = m_dir.path() + QLatin1Char('/');
        session().AppDir = m_appDir;
        QDir().mkpath(m_appDir + QStringLiteral("data"));
        configureProgramFolder(m_appDir);
    }
    ~AppFolder() { session().AdoConn.close(); }

    Session &session() { return m_scope.get(); }
    QString appDir() const { return m_appDir; }
    QString configPath() const { return m_appDir + QStringLiteral("config.ini"); }
    QString dbFile(const QString &code) const { return m_appDir + QStringLiteral("data/") + code + QStringLiteral(".db"); }

    // A code no other test run uses (databases on the shared server outlive a crashed run).
    QString newCode() { return m_codes.next(); }
    // Whether the account set exists where the engine under test keeps it.
    bool exists(const QString &code) const
    {
        if (onPostgres())
            return postgresDatabaseExists(postgresServer(), code);
        return QFileInfo::exists(dbFile(code));
    }
    QStringList listedCodes() const
    {
        QStringList out;
        for (const AccountSetEntry &e : ConfigIni(configPath()).accountSets())
            out << e.code + QLatin1Char('=') + e.name;
        return out;
    }

private:
    QTemporaryDir m_dir;
    QString m_appDir;
    SessionScope m_scope;
    TestCodes m_codes{QStringLiteral("vacc")};
};

} // namespace

class TestAccountSets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new account set (the template made on the way) can be entered: the connection is open, the
    // nine lists are loaded and every progress text came in order.
    void createThenEnter()
    {
        AppFolder app;
        const QString code = app.newCode();
        const AccountSetResult created = createAccountSet(app.appDir(), code, QStringLiteral("测试公司"));
        QCOMPARE(created.message, QStringLiteral("创建账套成功！"));
        QVERIFY(created.ok);
        QVERIFY(app.exists(code));
        QCOMPARE(app.listedCodes(), QStringList{code + QStringLiteral("=测试公司")});
        QCOMPARE(ConfigIni(app.configPath()).accountSetDir(code), app.appDir() + QStringLiteral("data/"));

        QStringList progress;
        const EnterResult entered = enterAccountSet(app.session(), code, [&](const QString &t) { progress << t; });
        QCOMPARE(entered.fullText(), QString());
        QVERIFY(entered.ok());
        QCOMPARE(progress, accountSetProgressTexts());
        QCOMPARE(progress.last(), QStringLiteral("正在初始化调整原因信息..."));
        Session &s = app.session();
        QVERIFY(s.AdoConn.isOpen());
        QVERIFY(hasSchema(s.AdoConn));
        QVERIFY(s.lists().loaded());
        // The income and expense lists ensure their built-in rows when they load.
        QCOMPARE(s.lists().incomeTypes.Count(), 1);
        QCOMPARE(s.CurrentAccountSet.code, code);
        QCOMPARE(s.CurrentAccountSet.dir, app.appDir() + QStringLiteral("data/"));
        QCOMPARE(s.CurrentAccountSet.serverKind, onPostgres() ? 1 : 0);
        QCOMPARE(s.CurrentAccountSet.dbFile, onPostgres() ? QString() : app.dbFile(code));
    }

    void templateIsMadeWhenMissing()
    {
        if (onPostgres())
            return; // account sets on a server are made from the schema, not from a template file
        AppFolder app;
        const QString tpl = templatePath(app.appDir());
        QVERIFY(!QFileInfo::exists(tpl));
        QVERIFY(createAccountSet(app.appDir(), app.newCode(), QStringLiteral("甲")).ok);
        QVERIFY(QFileInfo::exists(tpl));
        // No operator yet: the first login creates 超级用户 with an empty password.
        Database db;
        db.open(ConnectionSettings::sqlite(tpl));
        QVERIFY(hasSchema(db));
        Query q(db, QStringLiteral("select count(*) as n from t_pwd"));
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.integer(QStringLiteral("n")), 0);
        db.close();
        // A second account set is another copy of the same template.
        const QByteArray before = readFile(tpl);
        QVERIFY(createAccountSet(app.appDir(), app.newCode(), QStringLiteral("乙")).ok);
        QCOMPARE(readFile(tpl), before);
    }

    void createRefusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QStringLiteral("请输入账套名称！");
        QTest::newRow("blanks only") << QStringLiteral("   ") << QStringLiteral("请输入账套名称！");
        QTest::newRow("same name") << QStringLiteral("listed") << QStringLiteral("已存在同名的账套！");
        QTest::newRow("same name in another case") << QStringLiteral("LISTED") << QStringLiteral("已存在同名的账套！");
        QTest::newRow("leaves the data folder")
            << QStringLiteral("../outside") << QStringLiteral("账套名称不能含有 \\ / : * ? \" < > | 等字符！");
        QTest::newRow("hidden file") << QStringLiteral(".x") << QStringLiteral("账套名称不能以“.”开头！");
    }

    // A refused account set writes nothing: config.ini and the folders stay as they were.
    void createRefusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        AppFolder app;
        writeFile(app.configPath(), readFile(app.configPath()) + QByteArray("[Accounts]\r\nlisted=已有\r\n"));
        const QByteArray config = readFile(app.configPath());
        const AccountSetResult r = createAccountSet(app.appDir(), code, QStringLiteral("名称"));
        QCOMPARE(r.message, expected);
        QVERIFY(!r.ok);
        QCOMPARE(readFile(app.configPath()), config);
        QCOMPARE(QDir(app.appDir() + QStringLiteral("data")).entryList(QDir::Files), QStringList());
        QVERIFY(!QFileInfo::exists(app.appDir() + QStringLiteral("outside.db")));
    }

    // A copy that fails is reported, leaves no account-set file and no config.ini entry.
    void failedCopyIsReported_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("template is not a database") << QStringLiteral("template");
        QTest::newRow("copy cannot be written") << QStringLiteral("blocked");
        QTest::newRow("file of that name exists") << QStringLiteral("exists");
    }

    void failedCopyIsReported()
    {
        QFETCH(QString, fault);
        if (onPostgres())
            return; // file copies are a SQLite matter; the server case is serverDatabaseExists
        AppFolder app;
        const QString code = app.newCode();
        writeFile(app.configPath(), "[Accounts]\r\nother=别的\r\n");
        const QByteArray config = readFile(app.configPath());
        if (fault == QLatin1String("template"))
            writeFile(templatePath(app.appDir()), QByteArray(8192, 'x'));
        else if (fault == QLatin1String("blocked"))
            QDir().mkpath(app.dbFile(code) + QStringLiteral(".part"));
        else
            writeFile(app.dbFile(code), "data of an account set whose entries were deleted");
        const QByteArray existing = readFile(app.dbFile(code));

        const AccountSetResult r = createAccountSet(app.appDir(), code, QStringLiteral("失败"));
        QVERIFY(!r.ok);
        QVERIFY2(r.message != QStringLiteral("创建账套成功！") && !r.message.isEmpty(), qPrintable(r.message));
        QCOMPARE(readFile(app.configPath()), config);
        QCOMPARE(readFile(app.dbFile(code)), existing);
        QCOMPARE(QFileInfo::exists(app.dbFile(code)), fault == QLatin1String("exists"));
    }

    // The file of a deleted account set is gone but its write-ahead log is not: a new account set of
    // that name must not take over the old one's pages.
    void staleLogIsNotReplayed()
    {
        if (onPostgres())
            return; // write-ahead log files are a SQLite matter
        AppFolder app;
        const QString code = app.newCode();
        {
            Database old;
            old.open(ConnectionSettings::sqlite(app.appDir() + QStringLiteral("old.db")));
            createSchema(old);
            old.exec(QStringLiteral("insert into t_basedata(billtype,id,name) values(1005,'GD0001','旧货品')"));
            QVERIFY(QFile::copy(app.appDir() + QStringLiteral("old.db-wal"), app.dbFile(code) + QStringLiteral("-wal")));
        }
        QVERIFY(createAccountSet(app.appDir(), code, QStringLiteral("新")).ok);
        QVERIFY(enterAccountSet(app.session(), code).ok());
        QCOMPARE(app.session().lists().goods.Count(), 0);
    }

    // A file whose lists cannot be read whole is still entered, marked damaged and refusing writes, so
    // that 恢复数据 can be reached from it.
    void damagedListsStillEnter()
    {
        if (onPostgres())
            return; // a file-only concern: the server keeps its own files
        AppFolder app;
        const QString code = app.newCode();
        QVERIFY(createAccountSet(app.appDir(), code, QStringLiteral("坏")).ok);
        QVERIFY(enterAccountSet(app.session(), code).ok());
        Database &db = app.session().AdoConn;
        db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<3000) "
                               "insert into t_basedata(billtype,id,name) select 1005,'GD'||i,'货品'||i from n"));
        Query pages(db, QStringLiteral("select pageno from dbstat where name='t_basedata' and pagetype='leaf' order by pageno"));
        pages.exec();
        QList<qint64> leaves;
        while (pages.next())
            leaves << pages.value(0).toLongLong();
        QVERIFY(leaves.size() > 2);
        Query size(db, QStringLiteral("pragma page_size"));
        size.exec();
        QVERIFY(size.next());
        const qint64 pageSize = size.value(0).toLongLong();
        db.close();
        {
            QFile f(app.dbFile(code));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek((leaves.at(leaves.size() / 2) - 1) * pageSize));
            f.write(QByteArray(64, '\xff'));
        }
        const EnterResult r = enterAccountSet(app.session(), code);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QVERIFY(db.isDamaged());
        QVERIFY(app.session().lists().goods.Count() < 3000);
        QVERIFY_THROWS_EXCEPTION(UserError, db.begin());
    }

    void serverDatabaseExists()
    {
        if (!onPostgres())
            return; // a file of that name is failedCopyIsReported
        AppFolder app;
        const QString code = app.newCode();
        createPostgresDatabase(postgresServer(), code);
        const QByteArray config = readFile(app.configPath());
        const AccountSetResult r = createAccountSet(app.appDir(), code, QStringLiteral("重复"));
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(code), qPrintable(r.message));
        QCOMPARE(readFile(app.configPath()), config);
    }

    void emptyCodeIsRefused()
    {
        AppFolder app;
        QStringList progress;
        const EnterResult r = enterAccountSet(app.session(), QStringLiteral(" "), [&](const QString &t) { progress << t; });
        QCOMPARE(r.status, EnterStatus::EmptyCode);
        QCOMPARE(r.message, QStringLiteral("不能选择空账套，请新建或选择其他非空账套！"));
        QCOMPARE(progress, QStringList());
        QVERIFY(!app.session().AdoConn.isOpen());
    }

    // The account set is gone (file deleted, database dropped): its entries are removed once the
    // question agrees (at once when none is asked, as on the command line); 否 keeps them; the
    // others stay in every case.
    void missingAccountSetRemovesItsEntries_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("answer");
        QTest::newRow("no question") << false << true;
        QTest::newRow("asked, 是") << true << true;
        QTest::newRow("asked, 否 keeps the entry") << true << false;
    }

    void missingAccountSetRemovesItsEntries()
    {
        QFETCH(bool, asked);
        QFETCH(bool, answer);
        AppFolder app;
        const QString kept = app.newCode();
        const QString gone = app.newCode();
        QVERIFY(createAccountSet(app.appDir(), kept, QStringLiteral("留下")).ok);
        QVERIFY(createAccountSet(app.appDir(), gone, QStringLiteral("删掉")).ok);
        if (onPostgres())
            dropPostgresDatabase(postgresServer(), gone);
        else
            QVERIFY(QFile::remove(app.dbFile(gone)));

        QStringList questions;
        RemovalQuestion ask;
        if (asked)
            ask = [&](const QString &q) {
                questions << q;
                return answer;
            };
        const EnterResult r = enterAccountSet(app.session(), gone, {}, ask);
        QCOMPARE(r.status, EnterStatus::Missing);
        QCOMPARE(r.message, QStringLiteral("此套帐不存在，请重新选择！"));
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked) {
            QVERIFY2(questions.constFirst().startsWith(r.message), qPrintable(questions.constFirst()));
            QVERIFY2(questions.constFirst().contains(r.detail), qPrintable(questions.constFirst()));
            QVERIFY2(questions.constFirst().contains(gone), qPrintable(questions.constFirst()));
        }
        QCOMPARE(r.entriesRemoved, answer);
        if (answer)
            QCOMPARE(app.listedCodes(), QStringList{kept + QStringLiteral("=留下")});
        else
            QCOMPARE(app.listedCodes(), (QStringList{kept + QStringLiteral("=留下"), gone + QStringLiteral("=删掉")}));
        ConfigIni config(app.configPath());
        QCOMPARE(config.ini().hasKey(QStringLiteral("Path"), gone), !answer);
        QVERIFY(config.ini().hasKey(QStringLiteral("Path"), kept));
        QVERIFY(!app.session().AdoConn.isOpen());
        QVERIFY(!app.session().lists().loaded());
        QCOMPARE(app.session().CurrentAccountSet.code, QString());
    }

    // A code config.ini does not list: nothing to ask about and nothing removed.
    void unlistedAccountSetIsNotAskedAbout()
    {
        AppFolder app;
        const QString kept = app.newCode();
        QVERIFY(createAccountSet(app.appDir(), kept, QStringLiteral("留下")).ok);
        int questions = 0;
        const EnterResult r = enterAccountSet(app.session(), app.newCode(), {}, [&](const QString &) {
            ++questions;
            return true;
        });
        QCOMPARE(r.status, EnterStatus::Missing);
        QVERIFY(!r.entriesRemoved);
        QCOMPARE(questions, 0);
        QCOMPARE(app.listedCodes(), QStringList{kept + QStringLiteral("=留下")});
    }

    // A data folder or file that may not be read is not a missing account set: the user is told so and
    // the entries stay, ready for when the permission is mended. (As root, the check runs under an
    // unprivileged user id, since root reads everything.)
    void unreadableAccountSetKeepsItsEntries_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("data folder") << true;
        QTest::newRow("account file") << false;
    }
    void unreadableAccountSetKeepsItsEntries()
    {
        if (onPostgres())
            return; // a file-only concern
        QFETCH(bool, folder);
        AppFolder app;
        const QString code = app.newCode();
        QVERIFY(createAccountSet(app.appDir(), code, QStringLiteral("账套")).ok);
        const QByteArray config = readFile(app.configPath());
        // Every folder on the way can be passed by anyone; only the one under test is closed.
        for (QDir d(app.appDir()); !d.isRoot(); d.cdUp())
            QFile::setPermissions(d.path(), QFile::permissions(d.path()) | QFile::ExeOther | QFile::ReadOther);
        QFile::setPermissions(app.configPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        const QString closed = folder ? app.appDir() + QStringLiteral("data") : app.dbFile(code);
        const QFile::Permissions was = QFile::permissions(closed);
        QVERIFY(QFile::setPermissions(closed, QFile::Permissions()));
        const bool asRoot = ::geteuid() == 0;
        // The group too: a file of root's group would be judged by its group bits, not the others'.
        if (asRoot)
            QVERIFY(::setegid(65534) == 0 && ::seteuid(65534) == 0);
        const EnterResult r = enterAccountSet(app.session(), code);
        if (asRoot)
            QVERIFY(::seteuid(0) == 0 && ::setegid(0) == 0);
        QFile::setPermissions(closed, was);
        QVERIFY2(r.status == EnterStatus::Unreadable, qPrintable(r.fullText()));
        QVERIFY2(r.message.startsWith(QStringLiteral("没有权限读取")), qPrintable(r.message));
        QVERIFY(!r.entriesRemoved);
        QCOMPARE(readFile(app.configPath()), config);
        // With the permission mended, the account set opens as before.
        const EnterResult again = enterAccountSet(app.session(), code);
        QVERIFY2(again.ok(), qPrintable(again.fullText()));
    }

    // A listed account set without [Path] is looked for in the current folder.
    void entryWithoutPath()
    {
        if (onPostgres())
            return; // a server account set has no folder
        AppFolder app;
        writeFile(app.configPath(), "[Accounts]\r\nnopath=无路径\r\n");
        const EnterResult r = enterAccountSet(app.session(), QStringLiteral("nopath"));
        QCOMPARE(r.status, EnterStatus::Missing);
        QCOMPARE(app.listedCodes(), QStringList());
    }

    // An unreachable server is not a missing account set: the entry stays.
    void unreachableServerKeepsTheEntry()
    {
        AppFolder app;
        const QByteArray config("[Accounts]\r\nremote=远程\r\n[DataSource]\r\nNet=1\r\nuserid=nobody\r\ndatasource=127.0.0.1:1\r\n");
        writeFile(app.configPath(), config);
        const EnterResult r = enterAccountSet(app.session(), QStringLiteral("remote"));
        QCOMPARE(r.status, EnterStatus::ServerUnreachable);
        QVERIFY2(r.message.contains(QStringLiteral("127.0.0.1:1")), qPrintable(r.message));
        QVERIFY(!r.entriesRemoved);
        QCOMPARE(readFile(app.configPath()), config);
    }

    // A file under the account set's name that is not a database: refused, nothing changes.
    void fileThatIsNotADatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << QByteArray(4096, 'x');
        QTest::newRow("empty file") << QByteArray();
    }

    void fileThatIsNotADatabase()
    {
        QFETCH(QByteArray, content);
        if (onPostgres())
            return; // a file-only concern; tablesMissing covers the server
        AppFolder app;
        writeFile(app.configPath(), QStringLiteral("[Accounts]\r\nbad=坏\r\n[Path]\r\nbad=%1data/\r\n").arg(app.appDir()).toUtf8());
        writeFile(app.dbFile(QStringLiteral("bad")), content);
        const QByteArray config = readFile(app.configPath());
        const EnterResult r = enterAccountSet(app.session(), QStringLiteral("bad"));
        QCOMPARE(r.status, EnterStatus::NotADatabase);
        QVERIFY2(r.message.contains(app.dbFile(QStringLiteral("bad"))), qPrintable(r.message));
        QCOMPARE(readFile(app.configPath()), config);
        QCOMPARE(readFile(app.dbFile(QStringLiteral("bad"))), content);
        QCOMPARE(QDir(app.appDir() + QStringLiteral("data")).entryList(QDir::Files), QStringList{QStringLiteral("bad.db")});
        QVERIFY(!app.session().AdoConn.isOpen());
    }

    // Entering a current account set only reads: while another client holds the write lock (an import's
    // long transaction), a client that has entered it before enters it again and runs a report of the
    // stored data. An account set of an earlier version (no version row, a correction not yet made) is
    // brought up on its first entering, after which entering writes nothing again.
    void enteringWhileAnotherClientWrites_data()
    {
        QTest::addColumn<bool>("older");
        QTest::newRow("current account set") << false;
        QTest::newRow("older account set, upgraded first") << true;
    }
    void enteringWhileAnotherClientWrites()
    {
        QFETCH(bool, older);
        AppFolder app;
        const QString code = app.newCode();
        QVERIFY(createAccountSet(app.appDir(), code, QStringLiteral("测试公司")).ok);
        ConnectionSettings settings = ConnectionSettings::sqlite(app.dbFile(code));
        if (onPostgres()) {
            settings = postgresServer();
            settings.database = code;
        }
        Database writer;
        writer.open(settings);
        writer.exec(QStringLiteral("insert into t_basedata(billtype,id,name) values(1005,'GB1','台灯'),(1007,'TB1','总仓')"));
        writer.exec(QStringLiteral("insert into t_inout(billtype,id,makedate) values(8002,'QC1','2026-01-05')"));
        writer.exec(QStringLiteral("insert into t_inoutd(id,name,storage,num,unitprice,price) values('QC1','GB1','TB1',3,2,6)"));
        if (older)
            writer.exec(QStringLiteral("delete from t_param where name in ('upgrade.version','upgrade.transfer-cost')"));
        // Entered once on this computer before (the first entering records that there was no ph.ini).
        QVERIFY(enterAccountSet(app.session(), code).ok());
        QCOMPARE(storedAccountSetVersion(app.session().AdoConn), std::optional<int>(accountSetVersion()));
        QCOMPARE(accountParam(app.session().AdoConn, QStringLiteral("upgrade.transfer-cost")), QStringLiteral("1"));
        app.session().AdoConn.close();

        // The writer's open transaction: on SQLite the file's write lock; on PostgreSQL every table the
        // entering could write to is locked against writes (reads pass).
        Transaction held(writer);
        writer.exec(QStringLiteral("insert into t_basedata(billtype,id,name) values(1005,'GB2','吊灯')"));
        if (onPostgres())
            writer.exec(QStringLiteral("lock table t_param, t_basedata, t_stocksum, t_inout, t_inoutd, t_saleprice in exclusive mode"));
        // A write would wait for the lock: on PostgreSQL for 3 s, on SQLite for the busy time-out.
        const QByteArray oldOptions = qgetenv("PGOPTIONS");
        qputenv("PGOPTIONS", "-c lock_timeout=3000");
        const EnterResult entered = enterAccountSet(app.session(), code);
        qputenv("PGOPTIONS", oldOptions);
        QCOMPARE(entered.fullText(), QString());
        QVERIFY(entered.ok());
        QCOMPARE(app.session().lists().goods.names(), QStringList{QStringLiteral("台灯")});
        QCOMPARE(app.session().lists().incomeTypes.names(), QStringList{QStringLiteral("收入货款")});
        const reports::ReportResult stock = reports::runReportQuery(app.session().AdoConn, 3003, reports::ReportConditions());
        QCOMPARE(stock.rowCount(), 1);
        QCOMPARE(stock.text(0, 0), QStringLiteral("台灯"));
        QCOMPARE(stock.text(0, 1), QStringLiteral("3"));
        held.commit();
    }

    // A database without the account-set tables fails the list loading: "初始化失败！", the
    // connection is closed again and the lists are freed.
    // An older version's ph.ini is taken over into the account set when it is first entered (the
    // entries it knows; the others counted), reported once, and left exactly as it was.
    void oldPriceFileIsTakenOverOnEntering()
    {
        AppFolder app;
        const QString code = app.newCode();
        QVERIFY(createAccountSet(app.appDir(), code, QStringLiteral("测试公司")).ok);
        {
            ConnectionSettings settings = ConnectionSettings::sqlite(app.dbFile(code));
            if (onPostgres()) {
                settings = postgresServer();
                settings.database = code;
            }
            Database db;
            db.open(settings);
            db.exec(QStringLiteral("insert into t_basedata(billtype,id,name) values(1004,'CB1','客户甲')"));
            db.exec(QStringLiteral("insert into t_basedata(billtype,id,name) values(1005,'GB1','台灯')"));
            // An account set made before remembered prices lived in it (and before versions were kept).
            db.exec(QStringLiteral("drop table t_saleprice"));
            db.exec(QStringLiteral("delete from t_param where name='upgrade.version'"));
        }
        const QByteArray ini = QStringLiteral("[客户甲]\r\n台灯=12.5\r\n吊灯=3\r\n").toUtf8();
        const QString iniPath = app.appDir() + QStringLiteral("ph.ini");
        writeFile(iniPath, ini);

        const EnterResult entered = enterAccountSet(app.session(), code);
        QVERIFY(entered.ok());
        QCOMPARE(entered.notices.size(), 1);
        QVERIFY2(entered.notices[0].contains(QStringLiteral("销售价格转入本账套：1 条；1 条因购货单位或货品不在本账套中")),
                 qPrintable(entered.notices[0]));
        QCOMPARE(rememberedSalePrice(app.session(), QStringLiteral("客户甲"), QStringLiteral("台灯")), QStringLiteral("12.5"));
        QCOMPARE(readFile(iniPath), ini);

        app.session().AdoConn.close();
        const EnterResult again = enterAccountSet(app.session(), code);
        QVERIFY(again.ok());
        QCOMPARE(again.notices, QStringList());
        QCOMPARE(readFile(iniPath), ini);
    }

    void tablesMissing()
    {
        AppFolder app;
        const QString code = app.newCode();
        if (onPostgres()) {
            createPostgresDatabase(postgresServer(), code);
        } else {
            Database db;
            db.open(ConnectionSettings::sqlite(app.dbFile(code)));
            db.exec(QStringLiteral("create table unrelated (a integer)"));
        }
        ConfigIni config(app.configPath());
        config.setAccountSetName(code, QStringLiteral("空库"));
        config.setAccountSetDir(code, app.appDir() + QStringLiteral("data/"));
        config.save();
        QStringList progress;
        const EnterResult r = enterAccountSet(app.session(), code, [&](const QString &t) { progress << t; });
        QCOMPARE(r.status, EnterStatus::InitFailed);
        QCOMPARE(r.message, QStringLiteral("初始化失败！"));
        QVERIFY2(r.detail.contains(QStringLiteral("t_basedata"), Qt::CaseInsensitive), qPrintable(r.detail));
        QCOMPARE(progress, QStringList{accountSetProgressTexts().first()});
        QVERIFY(!app.session().AdoConn.isOpen());
        QVERIFY(!app.session().lists().loaded());
        QCOMPARE(app.listedCodes(), QStringList{code + QStringLiteral("=空库")});
    }

    // config.ini that is not a settings file: every command refuses with a message naming it and
    // nothing is written over it.
    void garbageConfigIsNeverOverwritten()
    {
        AppFolder app;
        const QByteArray garbage("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        writeFile(app.configPath(), garbage);
        const QString where = QFileInfo(app.configPath()).absoluteFilePath();

        const EnterResult entered = enterAccountSet(app.session(), QStringLiteral("001"));
        QCOMPARE(entered.status, EnterStatus::ConfigUnreadable);
        QVERIFY2(entered.message.contains(where), qPrintable(entered.message));
        for (const AccountSetResult &r :
             {createAccountSet(app.appDir(), QStringLiteral("001"), QStringLiteral("甲")), ensureDefaultAccountSet(app.appDir()),
              renameAccountSet(app.appDir(), QStringLiteral("001"), QStringLiteral("乙")),
              removeAccountSetEntries(app.appDir(), QStringLiteral("001"))}) {
            QVERIFY(!r.ok);
            QVERIFY2(r.message.contains(where), qPrintable(r.message));
        }
        QCOMPARE(readFile(app.configPath()), garbage);
        QVERIFY(!QFileInfo::exists(app.dbFile(QStringLiteral("001"))));
    }

    // A first start creates 001 默认账套 as a SQLite file and enters it; later starts change nothing.
    void defaultAccountSet()
    {
        AppFolder app;
        if (onPostgres())
            QFile::remove(app.configPath()); // a first start has no config.ini at all
        const AccountSetResult first = ensureDefaultAccountSet(app.appDir());
        QVERIFY2(first.ok, qPrintable(first.message));
        QCOMPARE(app.listedCodes(), QStringList{QStringLiteral("001=默认账套")});
        QVERIFY(QFileInfo::exists(app.dbFile(QStringLiteral("001"))));
        QVERIFY(enterAccountSet(app.session(), QStringLiteral("001")).ok());
        app.session().AdoConn.close();

        const QByteArray config = readFile(app.configPath());
        QVERIFY(ensureDefaultAccountSet(app.appDir()).ok);
        QCOMPARE(readFile(app.configPath()), config);

        // Entries deleted, file kept: the file is listed again, not replaced by an empty copy.
        QVERIFY(removeAccountSetEntries(app.appDir(), QStringLiteral("001")).ok);
        QVERIFY(QFileInfo::exists(app.dbFile(QStringLiteral("001"))));
        {
            Database db;
            db.open(ConnectionSettings::sqlite(app.dbFile(QStringLiteral("001"))));
            db.exec(QStringLiteral("insert into t_basedata(billtype,id,name) values(1005,'GD0001','保留的货品')"));
        }
        QVERIFY(ensureDefaultAccountSet(app.appDir()).ok);
        QCOMPARE(app.listedCodes(), QStringList{QStringLiteral("001=默认账套")});
        QVERIFY(enterAccountSet(app.session(), QStringLiteral("001")).ok());
        QCOMPARE(app.session().lists().goods.idOfName(QStringLiteral("保留的货品")), QStringLiteral("GD0001"));
    }

    // 选择 lists a .db file from anywhere under its code; 改账套名称 and 删除 touch only config.ini.
    void selectRenameDelete()
    {
        if (onPostgres())
            return; // choosing a file is a SQLite matter
        AppFolder app;
        QTemporaryDir elsewhere;
        const QString file = elsewhere.filePath(QStringLiteral("分店.db"));
        {
            Database db;
            db.open(ConnectionSettings::sqlite(file));
            createSchema(db);
        }
        QCOMPARE(accountCodeOfFile(file), QStringLiteral("分店"));
        QCOMPARE(accountCodeOfFile(QStringLiteral("/x/a.db.bak")), QStringLiteral("a"));
        QCOMPARE(accountCodeOfFile(QStringLiteral("/x/readme.txt")), QString());

        QVERIFY(addAccountSetFile(app.appDir(), file, QStringLiteral("分店账套")).ok);
        QCOMPARE(ConfigIni(app.configPath()).accountSetDir(QStringLiteral("分店")), elsewhere.path() + QLatin1Char('/'));
        // Listed already: nothing happens, not even a message.
        const AccountSetResult again = addAccountSetFile(app.appDir(), file, QStringLiteral("另一个名字"));
        QVERIFY(!again.ok);
        QCOMPARE(again.message, QString());
        const QString notDb = elsewhere.filePath(QStringLiteral("照片.db"));
        writeFile(notDb, "JFIF");
        QVERIFY(!addAccountSetFile(app.appDir(), notDb, QStringLiteral("照片")).ok);

        QVERIFY(renameAccountSet(app.appDir(), QStringLiteral("分店"), QStringLiteral("新名称")).ok);
        QCOMPARE(app.listedCodes(), QStringList{QStringLiteral("分店=新名称")});
        QVERIFY(enterAccountSet(app.session(), QStringLiteral("分店")).ok());
        QCOMPARE(app.session().CurrentAccountSet.dbFile, file);
        app.session().AdoConn.close();

        QVERIFY(removeAccountSetEntries(app.appDir(), QStringLiteral("分店")).ok);
        QCOMPARE(app.listedCodes(), QStringList());
        QVERIFY(QFileInfo::exists(file));
    }
};

VELMORA_TEST(TestAccountSets)
#include "tst_account_sets.moc"
