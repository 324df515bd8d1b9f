// velmora-cli asks the rights its windows ask, and takes passwords without putting them on the command
// line, where every local user sees them while it runs.

#include "test_support.h"

#include "report_tool.h"

#include "cli/password_input.h"
#include "security/password_hash.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <cstring>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// The priority of an operator's row with the right of one kind taken away.
QString withoutRight(int kind)
{
    // Eight flags, all '1'. kind is counted from 1 and must lie in 1 to 8: withoutRight(5) gives
    // "11110111".
    QString p = QStringLiteral("11111111");
    p[kind - 1] = QLatin1Char('0');
    return p;
}

// A program folder whose account set has the operator 张三 (password "s3cret") with every right.
class RightsTool : public ReportTool
{
public:
    // Adds the operator through the tool itself, feeding the new password on standard input, then
    // gives every right row of that operator all flags. qFatal ends the whole test run when the
    // add fails, because no test here can work without the operator.
    RightsTool()
    {
        const ToolRun added = run({QStringLiteral("operator"), QStringLiteral("add"), QStringLiteral("1"), QStringLiteral("张三"),
                                   QStringLiteral("--new-password-stdin")},
                                  "s3cret\n");
        if (added.exitCode != 0)
            qFatal("operator add failed: %s", qPrintable(added.err));
        // The update has no billtype condition, so it sets every right row of the operator,
        // whatever its bill type.
        exec({QStringLiteral("update t_right set priority='11111111' where empid='张三'")});
    }

    ToolRun runAs(const QStringList &args) const
    {
        // Logs in as the fixture operator with the password on standard input; callers pass only
        // the command.
        return run(QStringList{QStringLiteral("--user"), QStringLiteral("张三"), QStringLiteral("--password-stdin")} + args, "s3cret\n");
    }
};

} // namespace

class TestCliRights : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each print asks the 打印 right of what it prints, and 清除数据 the 删除 right of every document
    // kind it deletes, as the windows do; with the right the same command works. Nothing is written
    // when it is refused.
    void commandsAskTheRightsOfTheirWindows_data()
    {
        // code is the bill type whose right row is narrowed, kind the flag of that row that is
        // cleared, and refusal the expected error text.
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("refusal");
        // The --out value is a bare file name; the test swaps it for tool.path of that name.
        QTest::newRow("print a bill") << QStringList{QStringLiteral("print"), QStringLiteral("SU1"), QStringLiteral("--out"),
                                                     QStringLiteral("SU1.pdf")}
                                      << 2002 << 5 << QStringLiteral("您不具有打印【销售出库单】的权限！");
        QTest::newRow("print a report") << QStringList{QStringLiteral("report"), QStringLiteral("3003"),  QStringLiteral("--format"),
                                                       QStringLiteral("txt"),    QStringLiteral("--out"), QStringLiteral("3003.txt")}
                                        << 3003 << 5 << QStringLiteral("您不具有打印【存货一览表】的权限！");
        QTest::newRow("print a ledger") << QStringList{QStringLiteral("report"), QStringLiteral("3024"),  QStringLiteral("--format"),
                                                       QStringLiteral("html"),   QStringLiteral("--out"), QStringLiteral("3024.html")}
                                        << 3024 << 5 << QStringLiteral("您不具有打印【应付账款总帐】的权限！");
        // clear-business has no --out, so once it is allowed the test checks that the documents
        // are gone instead of checking for a file.
        QTest::newRow("clear business data") << QStringList{QStringLiteral("clear-business"), QStringLiteral("--yes")} << 2003 << 3
                                             << QStringLiteral("您不具有删除【收款收据】的权限，不能清除数据！");
    }
    void commandsAskTheRightsOfTheirWindows()
    {
        QFETCH(QStringList, command);
        QFETCH(int, code);
        QFETCH(int, kind);
        QFETCH(QString, refusal);
        RightsTool tool;
        // out is the file name after --out, empty when the command writes no file.
        const QString out =
            command.contains(QStringLiteral("--out")) ? command.at(command.indexOf(QStringLiteral("--out")) + 1) : QString();
        if (!out.isEmpty())
            command[command.indexOf(out)] = tool.path(out);
        // Documents are counted before the refusal, so a refused clear-business that deleted
        // anything would change the count. The fixture must start with at least one document.
        const int documents = tool.scalar(QStringLiteral("select count(*) from t_inout")).toInt();
        QVERIFY(documents > 0);

        // Only the row of this bill type loses the flag; every other row keeps full rights.
        tool.exec(
            {QStringLiteral("update t_right set priority='%1' where empid='张三' and billtype=%2").arg(withoutRight(kind)).arg(code)});
        const ToolRun refused = tool.runAs(command);
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains(refusal), qPrintable(refused.err));
        // A refused print must not leave even an empty file behind.
        if (!out.isEmpty())
            QVERIFY(!QFileInfo::exists(tool.path(out)));
        QCOMPARE(tool.scalar(QStringLiteral("select count(*) from t_inout")).toInt(), documents);
        // Showing is not printing: the report itself still runs.
        if (code != 2002 && kind == 5)
            QCOMPARE(tool.runAs({QStringLiteral("report"), QString::number(code)}).exitCode, 0);

        // Restores every flag of this bill type, then runs the same command again, which must now
        // succeed.
        tool.exec({QStringLiteral("update t_right set priority='11111111' where empid='张三' and billtype=%1").arg(code)});
        const ToolRun allowed = tool.runAs(command);
        QVERIFY2(allowed.exitCode == 0, qPrintable(allowed.err));
        // A print must write a non-empty file. clear-business, the only row without --out, must
        // leave t_inout empty.
        if (!out.isEmpty())
            QVERIFY(QFileInfo(tool.path(out)).size() > 0);
        else
            QCOMPARE(tool.scalar(QStringLiteral("select count(*) from t_inout")).toInt(), 0);
    }

    // The login password from standard input, from VELMORA_PASSWORD, or (the last resort, still
    // accepted) --password; a wrong one is refused whichever way it came, and two ways at once are
    // refused rather than one silently preferred.
    void loginPasswordSources_data()
    {
        // refusal empty means the login must succeed; otherwise it is the text standard error must
        // contain.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("refusal"); // empty: logs in
        QTest::newRow("standard input") << QStringList{QStringLiteral("--password-stdin")} << QByteArray("s3cret\n") << QString()
                                        << QString();
        QTest::newRow("standard input, CR LF") << QStringList{QStringLiteral("--password-stdin")} << QByteArray("s3cret\r\n") << QString()
                                               << QString();
        QTest::newRow("standard input, wrong") << QStringList{QStringLiteral("--password-stdin")} << QByteArray("secret\n") << QString()
                                               << QStringLiteral("不能登录");
        QTest::newRow("standard input, empty") << QStringList{QStringLiteral("--password-stdin")} << QByteArray() << QString()
                                               << QStringLiteral("标准输入中没有密码");
        // No option is given, so the password can only come from the environment variable.
        QTest::newRow("environment") << QStringList{} << QByteArray() << QStringLiteral("s3cret") << QString();
        QTest::newRow("environment, wrong") << QStringList{} << QByteArray() << QStringLiteral("x") << QStringLiteral("不能登录");
        QTest::newRow("command line") << QStringList{QStringLiteral("--password"), QStringLiteral("s3cret")} << QByteArray() << QString()
                                      << QString();
        // With no source and no terminal the tool cannot ask, so the login fails as it does with a
        // wrong password.
        QTest::newRow("none given, not at a terminal") << QStringList{} << QByteArray() << QString() << QStringLiteral("不能登录");
        // Both sources carry the right password, yet the run is refused rather than one source
        // being picked.
        QTest::newRow("two ways at once") << QStringList{QStringLiteral("--password-stdin"), QStringLiteral("--password"),
                                                         QStringLiteral("s3cret")}
                                          << QByteArray("s3cret\n") << QString() << QStringLiteral("密码只能用一种方式给出");
    }
    void loginPasswordSources()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, input);
        QFETCH(QString, environment);
        QFETCH(QString, refusal);
        RightsTool tool;
        // Only rows with an environment value pass VELMORA_PASSWORD to the run.
        QHash<QString, QString> env;
        if (!environment.isEmpty())
            env.insert(QStringLiteral("VELMORA_PASSWORD"), environment);
        // The login options go before the command, and report 3003 is the command run once logged
        // in.
        const ToolRun run = tool.run(QStringList{QStringLiteral("--user"), QStringLiteral("张三")} + options
                                         + QStringList{QStringLiteral("report"), QStringLiteral("3003")},
                                     input, env);
        if (refusal.isEmpty()) {
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            // Success also needs some report output, not just exit code 0.
            QVERIFY(!run.out.isEmpty());
        } else {
            QCOMPARE(run.exitCode, 2);
            QVERIFY2(run.err.contains(refusal), qPrintable(run.err));
        }
    }

    // operator add/modify take the new password from standard input (after the login password's line
    // when that comes from there too) or VELMORA_NEW_PASSWORD; the new operator logs in with it.
    void newPasswordSources()
    {
        RightsTool tool;
        // The super user gets a password, so both lines of standard input are needed below.
        tool.exec({QStringLiteral("update t_pwd set userpass='%1' where username='超级用户'").arg(HashPassword(QStringLiteral("root1")))});
        // There is no --user here, so the login is the super user's: its password is the first
        // line of standard input, and the new operator's password is the second.
        const ToolRun added = tool.run({QStringLiteral("--password-stdin"), QStringLiteral("operator"), QStringLiteral("add"),
                                        QStringLiteral("2"), QStringLiteral("王五"), QStringLiteral("--new-password-stdin")},
                                       "root1\nwang5\n");
        QVERIFY2(added.exitCode == 0, qPrintable(added.err));
        // The new operator logs in with the password from that second line.
        QCOMPARE(tool.run({QStringLiteral("--user"), QStringLiteral("王五"), QStringLiteral("--password-stdin"), QStringLiteral("report"),
                           QStringLiteral("3003")},
                          "wang5\n")
                     .exitCode,
                 0);
        // modify takes both the login and the new password from the environment, with empty
        // standard input.
        const ToolRun modified =
            tool.run({QStringLiteral("operator"), QStringLiteral("modify"), QStringLiteral("2"), QStringLiteral("王五")}, QByteArray(),
                     {{QStringLiteral("VELMORA_PASSWORD"), QStringLiteral("root1")},
                      {QStringLiteral("VELMORA_NEW_PASSWORD"), QStringLiteral("wang6")}});
        QVERIFY2(modified.exitCode == 0, qPrintable(modified.err));
        QCOMPARE(tool.run({QStringLiteral("--user"), QStringLiteral("王五"), QStringLiteral("--password-stdin"), QStringLiteral("report"),
                           QStringLiteral("3003")},
                          "wang6\n")
                     .exitCode,
                 0);
        // Without any source and without a terminal to ask at: refused, nothing changed.
        const ToolRun none = tool.run({QStringLiteral("--password-stdin"), QStringLiteral("operator"), QStringLiteral("add"),
                                       QStringLiteral("3"), QStringLiteral("赵六")},
                                      "root1\n");
        // The only input line is spent on the login password, and no new-password option is given,
        // so nothing is left to read.
        QCOMPARE(none.exitCode, 2);
        QVERIFY2(none.err.contains(QStringLiteral("请给出新密码")), qPrintable(none.err));
        // The refusal leaves no row for that operator in t_pwd.
        QCOMPARE(tool.scalar(QStringLiteral("select count(*) from t_pwd where username='赵六'")).toInt(), 0);

        // The help text must list the safer sources and mark --password as unsafe.
        const ToolRun help = tool.run({QStringLiteral("--help")});
        QVERIFY(help.out.contains(QStringLiteral("--password-stdin")) && help.out.contains(QStringLiteral("VELMORA_PASSWORD")));
        QVERIFY2(help.out.contains(QStringLiteral("--password TEXT   密码（不安全")), qPrintable(help.out));
    }

    // While the tool runs, the process list shows no password given with --password: the tool blanks
    // it as soon as it has read its arguments. (It waits here for the new password on its input.)
    void passwordIsNotInTheProcessList()
    {
        RightsTool tool;
        tool.exec({QStringLiteral("update t_pwd set userpass='%1' where username='超级用户'").arg(HashPassword(QStringLiteral("root1")))});
        // A raw QProcess lets the test read the command line while the tool still runs; the tool
        // waits for its new password on standard input until the test writes it.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VELMORA_HOME"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELMORA_CLI_PATH),
                tool.arguments({QStringLiteral("--password"), QStringLiteral("root1"), QStringLiteral("operator"), QStringLiteral("add"),
                                QStringLiteral("2"), QStringLiteral("王五"), QStringLiteral("--new-password-stdin")}));
        QVERIFY(p.waitForStarted());
        // On Linux, /proc/PID/cmdline holds the argument vector as NUL-separated bytes, so this
        // test needs Linux.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p.processId()));
        QByteArray seen;
        QElapsedTimer clock;
        clock.start();
        // Polls every 20 ms for up to 20 seconds; a failed open leaves seen as it was.
        do {
            QThread::msleep(20);
            if (cmdline.open(QIODevice::ReadOnly)) {
                seen = cmdline.readAll();
                cmdline.close();
            }
            // Until the tool itself runs (not the test forked before it) and no longer shows the password.
        } while ((!seen.contains("--new-password-stdin") || seen.contains("root1")) && clock.elapsed() < 20000);
        // The last read must still show --password but not its value, so the value was blanked and
        // the argument itself kept. NULs are turned into spaces to make the failure message
        // readable.
        QVERIFY2(!seen.contains("root1"), seen.replace('\0', ' ').constData());
        QVERIFY2(seen.contains("--password"), seen.replace('\0', ' ').constData());
        // Only now is the new password written, which lets the tool finish; it must then exit with
        // 0.
        p.write("wang5\n");
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

    // Which arguments are blanked: the value of --password and the PASSWORD of operator add/modify.
    void hiddenArguments_data()
    {
        // shown is the argument list after hiding, without the program name.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("shown");
        // The value becomes one star per byte: "pw" becomes "**", and "pw1" after --password=
        // becomes "***".
        QTest::newRow("--password VALUE") << QStringList{QStringLiteral("--password"), QStringLiteral("pw"), QStringLiteral("report")}
                                          << QStringList{QStringLiteral("--password"), QStringLiteral("**"), QStringLiteral("report")};
        QTest::newRow("--password=VALUE") << QStringList{QStringLiteral("--password=pw1"), QStringLiteral("check")}
                                          << QStringList{QStringLiteral("--password=***"), QStringLiteral("check")};
        QTest::newRow("operator add") << QStringList{QStringLiteral("--dir"), QStringLiteral("d"), QStringLiteral("operator"),
                                                     QStringLiteral("add"),   QStringLiteral("5"), QStringLiteral("张三"),
                                                     QStringLiteral("abc")}
                                      << QStringList{QStringLiteral("--dir"), QStringLiteral("d"), QStringLiteral("operator"),
                                                     QStringLiteral("add"),   QStringLiteral("5"), QStringLiteral("张三"),
                                                     QStringLiteral("***")};
        // Options between modify and the positional arguments are skipped: the password is the
        // third positional argument, here "xy", which becomes "**".
        QTest::newRow("operator modify after options")
            << QStringList{QStringLiteral("operator"), QStringLiteral("modify"), QStringLiteral("--account"), QStringLiteral("001"),
                           QStringLiteral("5"),        QStringLiteral("李四"),   QStringLiteral("xy")}
            << QStringList{QStringLiteral("operator"), QStringLiteral("modify"), QStringLiteral("--account"), QStringLiteral("001"),
                           QStringLiteral("5"),        QStringLiteral("李四"),   QStringLiteral("**")};
        // Only add and modify are touched; delete keeps every argument as it was.
        QTest::newRow("other commands untouched") << QStringList{QStringLiteral("operator"), QStringLiteral("delete"),
                                                                 QStringLiteral("张三"), QStringLiteral("x"), QStringLiteral("y")}
                                                  << QStringList{QStringLiteral("operator"), QStringLiteral("delete"),
                                                                 QStringLiteral("张三"), QStringLiteral("x"), QStringLiteral("y")};
    }
    void hiddenArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, shown);
        // Builds a writable argv like the one main receives, program name first. storage owns the
        // bytes and does not grow after this loop, so the argv pointers stay valid while
        // hidePasswordArguments writes through them.
        std::vector<QByteArray> storage{QByteArray("velmora-cli")};
        for (const QString &a : arguments)
            storage.push_back(a.toUtf8());
        std::vector<char *> argv;
        for (QByteArray &a : storage)
            argv.push_back(a.data());
        cli::hidePasswordArguments(int(argv.size()), argv.data());
        QStringList after;
        // argv[0] is skipped, so only the arguments are compared.
        for (size_t i = 1; i < argv.size(); ++i)
            after << QString::fromUtf8(argv[i]);
        QCOMPARE(after, shown);
    }

    // At a terminal, without a password given, the tool asks for it when the empty one does not log
    // in, and what is typed is not shown.
    void askedAtTheTerminalWithoutEcho()
    {
        // script runs the tool under a pseudo-terminal; without it the test is skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
            QSKIP("script (util-linux) is needed to give the tool a terminal");
        RightsTool tool;
        QStringList quoted;
        // script -c hands the line to a shell, so each argument is wrapped in single quotes and an
        // embedded quote becomes '\'' : a'b turns into 'a'\''b'.
        for (const QString &a :
             QStringList{QStringLiteral(VELMORA_CLI_PATH)}
                 + tool.arguments({QStringLiteral("--user"), QStringLiteral("张三"), QStringLiteral("report"), QStringLiteral("3003")}))
            quoted << QLatin1Char('\'') + QString(a).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VELMORA_HOME"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        // -q silences script's own messages, -e passes on the child's exit code, -c gives the
        // command line, and /dev/null throws away the typescript.
        p.start(QStringLiteral("script"), {QStringLiteral("-qec"), quoted.join(QLatin1Char(' ')), QStringLiteral("/dev/null")});
        QVERIFY(p.waitForStarted());
        QByteArray output;
        QElapsedTimer clock;
        clock.start();
        // Reads until the prompt appears or 60 seconds pass; the tool asks only after the empty
        // password has failed.
        while (!QString::fromUtf8(output).contains(QStringLiteral("操作员 张三 的密码：")) && clock.elapsed() < 60000) {
            p.waitForReadyRead(200);
            output += p.readAll();
        }
        QVERIFY2(QString::fromUtf8(output).contains(QStringLiteral("操作员 张三 的密码：")), output.constData());
        QThread::msleep(200); // the echo is off once the prompt is out
        p.write("s3cret\n");
        QVERIFY(p.waitForFinished(60000));
        output += p.readAll();
        QVERIFY2(p.exitCode() == 0, output.constData());
        // The output merges standard output and standard error, and the typed password appears in
        // neither, so echo was off.
        QVERIFY2(!output.contains("s3cret"), output.constData());
    }
};

VELMORA_TEST(TestCliRights)
#include "tst_cli_rights.moc"
