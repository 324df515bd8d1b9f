/*
 * Runs the command-line tool as a separate process and checks its exit code, stdout and stderr for
 * each command: capital amounts, creating and listing account sets, operators and their rights,
 * refusals, costing-method switches and the help text. Each test builds its own ToolFolder, a
 * temporary program folder that is passed as --dir on every run. Runs within one test therefore
 * share that folder's config.ini and data, while separate tests stay apart. Commands that need an
 * account set first take a code from newCode, create the set, and then pass --account CODE. Every
 * refusal checked here must exit with 2, leave stdout empty and write its message on stderr.
 */
#include "cli_tool.h"
#include "test_support.h"

#include "app/account_sets.h"
#include "data/server_admin.h"
#include "security/rights.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

using Run = ToolRun;

// A program folder for the tool; on a pg run its config.ini points account sets at the test server.
class ToolFolder
{
public:
    // Members are built in declaration order, so m_dir already exists when its path is read here,
    // and configureProgramFolder only sees the finished path.
    ToolFolder()
    {
        // The trailing slash lets later paths be built by plain concatenation, as in appDir() +
        // "config.ini" or appDir() + "data/bad.db".
        m_appDir = m_dir.path() + QLatin1Char('/');
        configureProgramFolder(m_appDir);
    }

    // The folder path with its trailing slash; tests use it to write config.ini and data files
    // directly, bypassing the tool.
    QString appDir() const { return m_appDir; }

    // A code no other run uses; on the server a leftover database of that name is dropped first.
    QString newCode() { return m_codes.next(); }

    // "--dir <folder>" always comes first, so any global option the caller passes, such as
    // --account, follows it on the command line.
    Run run(const QStringList &args) const { return runTool(QStringList{QStringLiteral("--dir"), m_appDir} + args); }

private:
    // QTemporaryDir deletes the folder and everything the tool wrote into it when the ToolFolder
    // goes out of scope at the end of a test.
    QTemporaryDir m_dir;
    // Set once in the constructor and never changed, so every run of one ToolFolder targets the
    // same folder.
    QString m_appDir;
    // The prefix given to the code generator differs from the one used by the maintenance tests.
    TestCodes m_codes{QStringLiteral("vcli")};
};

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives an amount, the expected exit code and the expected text. On success the text
    // must equal stdout exactly. On failure it only needs to appear somewhere in stderr.
    void capital_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output"); // stdout, or the part of stderr that names the problem
        // 1234567.89 uses every unit from the millions down to fen, so a skipped unit or a wrong
        // digit shows up in this one row.
        QTest::newRow("every unit") << QStringLiteral("1234567.89") << 0 << QStringLiteral("壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分\n");
        // A whole amount with no jiao or fen ends in 整, and 10000 is written as one 万, without a
        // 壹拾仟.
        QTest::newRow("ten thousand") << QStringLiteral("10000") << 0 << QStringLiteral("壹万元整\n");
        // The leading minus must not be taken for a command-line option: the amount is parsed and
        // printed with 负 in front.
        QTest::newRow("negative, not an option") << QStringLiteral("-12.34") << 0 << QStringLiteral("负壹拾贰元叁角肆分\n");
        // A currency sign after the digits makes the amount invalid; the stderr line quotes the
        // input as it was given.
        QTest::newRow("not a number") << QStringLiteral("12元") << 2 << QStringLiteral("12元");
        // 3000000000 is larger than 2147483647, the largest 32-bit signed int, so it is refused,
        // and the message names that limit.
        QTest::newRow("too large") << QStringLiteral("3000000000") << 2 << QStringLiteral("2147483647");
    }

    void capital()
    {
        QFETCH(QString, amount);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        // capital needs no account set, but a fresh folder still gives the run a --dir of its own.
        ToolFolder tool;
        const Run r = tool.run({QStringLiteral("capital"), amount});
        QCOMPARE(r.exitCode, exitCode);
        if (exitCode == 0) {
            QCOMPARE(r.out, output);
        } else {
            QCOMPARE(r.out, QString());
            // Exactly one newline means the refusal is a single line; the failure message prints
            // the whole of stderr.
            QVERIFY2(r.err.contains(output) && r.err.count(QLatin1Char('\n')) == 1, qPrintable(r.err));
        }
    }

    // account create then account list; the account set can be entered at once.
    void createAndList()
    {
        // The account list at the next steps can only show this one set because the folder starts
        // empty.
        ToolFolder tool;
        const QString code = tool.newCode();
        Run r = tool.run({QStringLiteral("account"), QStringLiteral("create"), code, QStringLiteral("测试")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("创建账套成功！\n"));
        QCOMPARE(r.exitCode, 0);
        r = tool.run({QStringLiteral("account"), QStringLiteral("list")});
        // Each set is listed as code, a tab, and its name.
        QCOMPARE(r.out, code + QStringLiteral("\t测试\n"));
        // No --user or --password is given, yet the run succeeds. A new account set holds only
        // operator 000, the super user.
        r = tool.run({QStringLiteral("--account"), code, QStringLiteral("operator"), QStringLiteral("list")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("000\t超级用户\n"));

        // Creating again with the same code is refused with exit 2, even though the name differs.
        r = tool.run({QStringLiteral("account"), QStringLiteral("create"), code, QStringLiteral("again")});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.err, QStringLiteral("velmora-cli: 已存在同名的账套！\n"));
    }

    // Operators through the tool: the super user adds, modifies and deletes; rights follow the name.
    void operators()
    {
        ToolFolder tool;
        const QString code = tool.newCode();
        // The exit code is the only thing checked; a failure here would make every later step
        // meaningless.
        QCOMPARE(tool.run({QStringLiteral("account"), QStringLiteral("create"), code, QStringLiteral("甲")}).exitCode, 0);
        // Every run below names this account set. Runs that give no --user act as the super user,
        // as the refusal at the end of this test shows.
        const QStringList as{QStringLiteral("--account"), code};
        // The number "5" is printed as 005, and the spaces around the name are trimmed (see the
        // next check).
        Run r = tool.run(as
                         + QStringList{QStringLiteral("operator"), QStringLiteral("add"), QStringLiteral("5"), QStringLiteral(" 张三 "),
                                       QStringLiteral("pw")});
        QCOMPARE(r.out, QStringLiteral("已增加操作员 005 张三\n"));
        r = tool.run(as + QStringList{QStringLiteral("rights"), QStringLiteral("show"), QStringLiteral("张三")});
        // A new operator gets the default rights. The purchase-bill row (kind 2001) has seven
        // flags set, one for each right named after it.
        QVERIFY2(r.out.contains(QStringLiteral("  进货单\t2001\t1111111\t新增修改删除查询打印审核反审核\n")), qPrintable(r.out));
        // rights show prints one line per default right row, so its newline count must match
        // DefaultRightRows().
        QCOMPARE(r.out.count(QLatin1Char('\n')), DefaultRightRows().size());

        // modify finds the operator by number 5, renames it and sets the password "new".
        r = tool.run(as
                     + QStringList{QStringLiteral("operator"), QStringLiteral("modify"), QStringLiteral("5"), QStringLiteral("张三丰"),
                                   QStringLiteral("new")});
        QCOMPARE(r.out, QStringLiteral("数据修改成功\n"));
        r = tool.run(as + QStringList{QStringLiteral("rights"), QStringLiteral("show"), QStringLiteral("张三丰")});
        // The rights are now listed under the new name, with the same number of rows.
        QCOMPARE(r.out.count(QLatin1Char('\n')), DefaultRightRows().size());
        r = tool.run(as + QStringList{QStringLiteral("operator"), QStringLiteral("list")});
        QCOMPARE(r.out, QStringLiteral("000\t超级用户\n005\t张三丰\n"));

        // The renamed operator logs in with the new password; operator commands stay the super user's.
        r = tool.run(as
                     + QStringList{QStringLiteral("--user"), QStringLiteral("张三丰"), QStringLiteral("--password"), QStringLiteral("new"),
                                   QStringLiteral("operator"), QStringLiteral("list")});
        // The login itself succeeds, since the error is not a password error, but operator list is
        // still refused because this user is not the super user.
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.err, QStringLiteral("velmora-cli: 只有超级用户才能使用 operator list 命令！\n"));

        // The super user cannot be deleted by name.
        r = tool.run(as + QStringList{QStringLiteral("operator"), QStringLiteral("delete"), QStringLiteral("超级用户")});
        QCOMPARE(r.err, QStringLiteral("velmora-cli: 不能删除超级用户！\n"));
        r = tool.run(as + QStringList{QStringLiteral("operator"), QStringLiteral("delete"), QStringLiteral("张三丰")});
        QCOMPARE(r.out, QStringLiteral("已删除操作员 005 张三丰\n"));
        // Once the operator is deleted, its rights can no longer be shown and the tool says the
        // operator does not exist.
        r = tool.run(as + QStringList{QStringLiteral("rights"), QStringLiteral("show"), QStringLiteral("张三丰")});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QStringLiteral("此操作员不存在！")), qPrintable(r.err));
    }

    // Every refusal: exit code 2, nothing on stdout, one line on stderr naming the problem.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args"); // "CODE" stands for the account set made for the row
        QTest::addColumn<QString>("problem");
        // refusals() replaces "CODE" with the code it creates for the row, so a row can refer to
        // an account set that does not exist yet.
        const QString c = QStringLiteral("CODE");
        QTest::newRow("wrong password") << QStringList{
            QStringLiteral("--account"), c, QStringLiteral("--password"), QStringLiteral("x"), QStringLiteral("operator"),
            QStringLiteral("list")} << QStringLiteral("密码错误");
        QTest::newRow("unknown operator") << QStringList{
            QStringLiteral("--account"), c, QStringLiteral("--user"), QStringLiteral("无名氏"), QStringLiteral("operator"),
            QStringLiteral("list")} << QStringLiteral("此用户不存在");
        // "nosuch" is never created or listed, so entering it fails.
        QTest::newRow("missing account set") << QStringList{QStringLiteral("--account"), QStringLiteral("nosuch"),
                                                            QStringLiteral("operator"), QStringLiteral("list")}
                                             << QStringLiteral("账套 nosuch：此套帐不存在");
        // "gone" is added to config.ini by refusals() without any data file behind it; the tool
        // must remove that entry and say so in its one stderr line.
        QTest::newRow("listed account set whose file is gone: its entry is removed, and said so")
            << QStringList{QStringLiteral("--account"), QStringLiteral("gone"), QStringLiteral("operator"), QStringLiteral("list")}
            << QStringLiteral("已从 config.ini 的账套列表中删除");
        // With no --account, the message names the missing option.
        QTest::newRow("no account given") << QStringList{QStringLiteral("operator"), QStringLiteral("list")} << QStringLiteral("--account");
        QTest::newRow("file that is not a database")
            << QStringList{QStringLiteral("--account"), QStringLiteral("bad"), QStringLiteral("operator"), QStringLiteral("list")}
            << QStringLiteral("不是数据库文件");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("account"), QStringLiteral("drop")}
                                         << QStringLiteral("未知命令：account drop");
        // NAME is missing, so the refusal quotes the usage line of account create.
        QTest::newRow("missing argument") << QStringList{QStringLiteral("account"), QStringLiteral("create"), QStringLiteral("007")}
                                          << QStringLiteral("velmora-cli [选项] account create CODE NAME");
        // --dir is the last word, so the option has no value left to take.
        QTest::newRow("option without value") << QStringList{QStringLiteral("account"), QStringLiteral("list"), QStringLiteral("--dir")}
                                              << QStringLiteral("--dir");
    }

    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, problem);
        ToolFolder tool;
        const QString code = tool.newCode();
        // The set is created through the library call rather than the tool, so "CODE" rows have a
        // real set to enter. The "gone" row later checks that this entry survives the cleanup.
        QCOMPARE(createAccountSet(tool.appDir(), code, QStringLiteral("甲")).ok, true);
        const bool gone = args.contains(QStringLiteral("gone"));
        // Only the "bad" and "gone" rows edit config.ini by hand; the other rows use the folder as
        // created.
        if (args.contains(QStringLiteral("bad")) || gone) {
            // A SQLite file that is not a database (or no file at all), listed by hand (on a server
            // installation too).
            const QString listed = gone ? QStringLiteral("gone") : QStringLiteral("bad");
            // The data folder may not exist yet on a server installation, so it is created before
            // anything is written into it.
            QDir().mkpath(tool.appDir() + QStringLiteral("data"));
            if (!gone) {
                QFile f(tool.appDir() + QStringLiteral("data/bad.db"));
                QVERIFY(f.open(QIODevice::WriteOnly));
                // 2048 bytes of 'z' carry no SQLite header, so opening the file must fail with
                // "not a database file".
                f.write(QByteArray(2048, 'z'));
                f.close();
            }
            QFile config(tool.appDir() + QStringLiteral("config.ini"));
            QVERIFY(config.open(QIODevice::ReadOnly));
            QString text = QString::fromUtf8(config.readAll());
            config.close();
            // Net=1 is switched to Net=0 so the hand-listed set is read as a local file even on a
            // pg run.
            text.replace(QStringLiteral("Net=1"), QStringLiteral("Net=0"));
            // %1 is the program folder and %2 the listed name. For "bad" this appends "bad=坏"
            // under [Accounts] and "bad=<folder>data/" under [Path], so the tool looks for
            // data/bad.db.
            text += QStringLiteral("\r\n[Accounts]\r\n%2=坏\r\n[Path]\r\n%2=%1data/\r\n").arg(tool.appDir(), listed);
            QVERIFY(config.open(QIODevice::WriteOnly));
            config.write(text.toUtf8());
            config.close();
        }
        // The anchors make sure only an element that is exactly "CODE" is replaced.
        args.replaceInStrings(QRegularExpression(QStringLiteral("^CODE$")), code);
        const Run r = tool.run(args);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith(QStringLiteral("velmora-cli: ")) && r.err.contains(problem), qPrintable(r.err));
        // Each refusal is exactly one line on stderr.
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        if (gone) {
            // Only the stale "gone" entry is removed from config.ini; the real set created above
            // stays listed.
            QVERIFY(!ConfigIni(tool.appDir() + QStringLiteral("config.ini")).hasAccountSet(QStringLiteral("gone")));
            QVERIFY(ConfigIni(tool.appDir() + QStringLiteral("config.ini")).hasAccountSet(code));
        }
    }

    // The costing method: shown, refused without --yes, switched after a safety copy, checked.
    void costing()
    {
        ToolFolder tool;
        const QString code = tool.newCode();
        QCOMPARE(tool.run({QStringLiteral("account"), QStringLiteral("create"), code, QStringLiteral("测试")}).exitCode, 0);
        const QStringList account{QStringLiteral("--account"), code, QStringLiteral("costing")};
        // Run with no method, costing shows the current one; a new set starts on last-price.
        Run r = tool.run(account);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("最近进价 (last-price)\n"));
        // A switch without --yes is refused and explains that the whole set's costs will be
        // recalculated after a safety copy.
        r = tool.run(account + QStringList{QStringLiteral("moving-average")});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.err, QStringLiteral("velmora-cli: 切换成本计算方法会重新计算整个账套的成本（之前先做安全备份）；确认请加 --yes\n"));
        // fifo is refused even with --yes; the help text offers only moving-average and
        // last-price.
        r = tool.run(account + QStringList{QStringLiteral("fifo"), QStringLiteral("--yes")});
        QCOMPARE(r.exitCode, 2);
        // The new set has no bills, so the message reports 0 lines recalculated and names the
        // backup that was made.
        r = tool.run(account + QStringList{QStringLiteral("moving-average"), QStringLiteral("--yes")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith(QStringLiteral("成本计算方法已改为“移动加权平均”，0 行单据明细的成本已重新计算。切换前的账套已备份到 ")),
                 qPrintable(r.out));
        // The switch leaves exactly one safety copy in data/backup.
        QCOMPARE(QDir(tool.appDir() + QStringLiteral("data/backup")).entryList(QDir::Files).size(), 1);
        r = tool.run(account);
        QCOMPARE(r.out, QStringLiteral("移动加权平均 (moving-average)\n"));
        // After the switch, check finds no problems in the set.
        r = tool.run({QStringLiteral("--account"), code, QStringLiteral("check")});
        QCOMPARE(r.out, QStringLiteral("未发现问题\n"));
        QCOMPARE(r.exitCode, 0);
    }

    // Each command's usage line must appear in the --help output; a failure message names the
    // missing line.
    void helpListsEveryCommand()
    {
        ToolFolder tool;
        const Run r = tool.run({QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        // The lines are matched as substrings, so their order and surrounding text in the help
        // output do not matter.
        for (const char *line :
             {"account create CODE NAME", "account list", "capital AMOUNT", "operator add NUMBER NAME [--new-password-stdin]",
              "operator modify NUMBER NAME [--new-password-stdin]", "operator delete NAME", "operator list", "rights show NAME",
              "costing [moving-average|last-price --yes]", "doctor"})
            QVERIFY2(r.out.contains(QLatin1String(line)), line);
    }
};

VELMORA_TEST(TestCli)
#include "tst_cli.moc"
