/*
 * Parses the command line and runs one command. runCommandLine removes the global options and the
 * password, then looks up the remaining words in a table built from the groups each command file
 * registered. It checks the argument count, installs a fresh session, enters the account set and
 * logs in when the command needs that, and then runs the command. Any CliError, UserError, DbError
 * or std::exception is printed to the error stream and gives exit code 2.
 */
#include "cli/commands.h"

#include "app/account_sets.h"
#include "app/app_dir.h"
#include "cli/password_input.h"
#include "data/db_error.h"
#include "security/operators.h"
#include "security/rights.h"
#include "security/super_user.h"

#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace velmora::cli {

namespace {

QList<GroupRegistration> &groups()
{
    // The list is a function-local static, so registrations made by other files' static
    // initialisers find it already constructed, whatever order the files are initialised in.
    static QList<GroupRegistration> list;
    return list;
}

// Enters --account and logs in as --user, as the account-set dialog and the login window do.
void enterAndLogIn(CliContext &ctx)
{
    const QString code = ctx.options.account.trimmed();
    if (code.isEmpty())
        throw CliError(QStringLiteral("请用 --account 指定账套（velmora-cli account list 列出全部账套）"));
    const EnterResult entered = enterAccountSet(ctx.session, code);
    if (!entered.ok()) {
        // The extra note tells the user that config.ini entries were dropped while entering.
        const QString removed = entered.entriesRemoved ? QStringLiteral("；已从 config.ini 的账套列表中删除") : QString();
        throw CliError(QStringLiteral("账套 %1：%2%3").arg(code, entered.fullText(), removed));
    }
    for (const QString &notice : entered.notices)
        QTextStream(stderr) << notice << Qt::endl;
    if (!entered.warning.isEmpty()) {
        QTextStream err(stderr);
        err << entered.warning << Qt::endl;
    }
    EnsureSuperUser(ctx.session.AdoConn);
    LoginCheck login(ctx.session);
    LoginCheck::Result r = login.attempt(ctx.options.user, ctx.options.password);
    // At a terminal, without a password given: asked for as the login window asks, within its tries.
    QString typed;
    // Asks again only after a wrong password, and only when no password was given and standard
    // input is a terminal. The loop ends when the prompt reads nothing or when the outcome
    // changes, for example to logged in or to a refusal for another reason.
    while (r.outcome == LoginCheck::WrongPassword && ctx.options.mayAskPassword
           && promptHidden(QStringLiteral("操作员 %1 的密码：").arg(ctx.options.user), &typed)) {
        r = login.attempt(ctx.options.user, typed);
        if (r.outcome == LoginCheck::WrongPassword)
            QTextStream(stderr) << r.message << Qt::endl;
    }
    if (!r.loggedIn())
        throw CliError(QStringLiteral("操作员 %1 不能登录：%2").arg(ctx.options.user, r.message));
}

// The login password: from standard input (--password-stdin), the environment (VELMORA_PASSWORD) or,
// as the last resort, --password. Two ways at once are refused rather than one silently ignored.
void takePassword(QStringList &args, CliOptions &options)
{
    bool given = false;
    QString fromOption;
    // The loop removes every --password occurrence from args, and the last value wins.
    for (bool found = true; found;) {
        const QString value = takeOption(args, QStringLiteral("--password"), &found);
        if (found) {
            fromOption = value;
            given = true;
        }
    }
    const bool fromStdin = takeFlag(args, QStringLiteral("--password-stdin"));
    const bool fromEnvironment = qEnvironmentVariableIsSet(PasswordVariable);
    // Example: --password together with the password environment variable counts two sources and
    // is refused.
    if (int(given) + int(fromStdin) + int(fromEnvironment) > 1)
        throw CliError(
            QStringLiteral("密码只能用一种方式给出：--password-stdin、环境变量 %1 或 --password").arg(QLatin1String(PasswordVariable)));
    if (fromStdin) {
        if (!readStdinLine(&options.password))
            throw CliError(QStringLiteral("--password-stdin：标准输入中没有密码"));
    } else if (fromEnvironment) {
        options.password = qEnvironmentVariable(PasswordVariable);
    } else if (given) {
        options.password = fromOption;
    } else {
        // With no source given, the password stays empty, and it may be asked for only at a
        // terminal.
        options.mayAskPassword = stdinIsTerminal();
    }
}

} // namespace

// Each require method throws the refusal as a CliError, so a command stops before it does anything
// once a right is missing.
void CliContext::requireOpenRight(int code) const
{
    const OpenRightCheck check = CheckOpenRight(code);
    if (!check.allowed)
        throw CliError(check.refusal);
}

void CliContext::requirePrintRight(int code) const
{
    const OpenRightCheck check = CheckPrintRight(code);
    if (!check.allowed)
        throw CliError(check.refusal);
}

void CliContext::requireRight(int code, int kind) const
{
    if (!HasRight(code, kind))
        throw CliError(BrowserRightRefusal());
}

void CommandTable::addCommand(const CliCommand &command)
{
    m_commands.append(command);
}

const CliCommand *CommandTable::find(const QStringList &commandLine, int *used) const
{
    // Picks the longest match. For "account create X", a two-word command beats a one-word
    // "account". used receives the number of words matched, so the caller can cut them off.
    const CliCommand *best = nullptr;
    for (const CliCommand &c : m_commands) {
        if (c.words.size() > commandLine.size())
            continue;
        if (commandLine.mid(0, c.words.size()) != c.words)
            continue;
        if (!best || c.words.size() > best->words.size())
            best = &c;
    }
    if (used)
        *used = best ? int(best->words.size()) : 0;
    return best;
}

QList<CliCommand> CommandTable::commands() const
{
    QList<CliCommand> out = m_commands;
    // A stable sort keeps registration order for commands with identical words.
    std::stable_sort(out.begin(), out.end(), [](const CliCommand &a, const CliCommand &b) {
        return a.words.join(QLatin1Char(' ')) < b.words.join(QLatin1Char(' '));
    });
    return out;
}

QString CommandTable::usage(const CliCommand &command) const
{
    QString line = QStringLiteral("velmora-cli [选项] ") + command.words.join(QLatin1Char(' '));
    if (!command.arguments.isEmpty())
        line += QLatin1Char(' ') + command.arguments;
    return line;
}

QString CommandTable::help() const
{
    QString text = QStringLiteral("用法：velmora-cli [选项] 命令 [参数...]\n"
                                  "\n"
                                  "选项：\n"
                                  "  --dir DIR         数据文件夹（config.ini、data/ 和 reports/ 所在处；也可用环境变量 VELMORA_HOME）\n"
                                  "  --account CODE    账套代码\n"
                                  "  --user NAME       操作员（默认 超级用户）\n"
                                  "  --password-stdin  从标准输入读一行作为密码（如 echo \"$PW\" | velmora-cli --password-stdin …）\n"
                                  "                    也可以用环境变量 VELMORA_PASSWORD 给出密码；都没有给出时密码为空，\n"
                                  "                    在终端上运行而空密码不能登录时询问密码（输入不显示）\n"
                                  "  --password TEXT   密码（不安全，仅作最后的办法：运行期间本机其他用户可以在进程列表中看到命令行）\n"
                                  "  --stats           结束时在标准错误上列出本次向数据库发出的语句数和往返次数\n"
                                  "  --help            显示本说明\n"
                                  "  --version         显示版本\n"
                                  "\n"
                                  "命令：\n");
    for (const CliCommand &c : commands()) {
        QString left = c.words.join(QLatin1Char(' '));
        if (!c.arguments.isEmpty())
            left += QLatin1Char(' ') + c.arguments;
        QString note;
        if (c.access == Access::AccountSet)
            note = QStringLiteral("（需要 --account）");
        else if (c.access == Access::SuperUser)
            note = QStringLiteral("（需要 --account，仅超级用户）");
        text += QStringLiteral("  ") + left + QStringLiteral("\n      ") + c.summary + note + QLatin1Char('\n');
    }
    return text;
}

bool registerCommandGroup(GroupRegistration registration)
{
    groups().append(registration);
    return true;
}

CommandTable buildCommandTable()
{
    CommandTable table;
    // Each group function adds its commands to the table, and the table is rebuilt on every call.
    for (GroupRegistration r : groups())
        r(table);
    return table;
}

// Removes the first "name value" or "name=value" and returns its value. Example: ["--dir=d", "a"]
// returns "d" and leaves ["a"]. A name at the very end with no value throws.
QString takeOption(QStringList &args, const QString &name, bool *found)
{
    if (found)
        *found = false;
    for (int i = 0; i < args.size(); ++i) {
        QString value;
        // An exact match or a match with "=" is required, so "--password-stdin" is never taken for
        // "--password".
        if (args[i] == name) {
            if (i + 1 >= args.size())
                throw CliError(QStringLiteral("选项 %1 缺少参数").arg(name));
            value = args[i + 1];
            args.remove(i, 2);
        } else if (args[i].startsWith(name + QLatin1Char('='))) {
            value = args[i].mid(name.size() + 1);
            args.removeAt(i);
        } else {
            continue;
        }
        if (found)
            *found = true;
        return value;
    }
    return QString();
}

QTextStream &errorStream()
{
    // One stream on stderr, created on first use and shared by every caller.
    static QTextStream err(stderr);
    return err;
}

bool takeFlag(QStringList &args, const QString &name)
{
    // Every copy of the flag is removed.
    return args.removeAll(name) > 0;
}

int runCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const CommandTable table = buildCommandTable();
    QStringList args = arguments;
    try {
        // "--" ends the options: what follows is passed on as it stands (an amount "-5", a password).
        QStringList tail;
        // Words after "--" skip option parsing altogether: "-- --help" passes --help on as an
        // argument, because the tail is added back only after the options are taken.
        if (const qsizetype stop = args.indexOf(QStringLiteral("--")); stop >= 0) {
            tail = args.mid(stop + 1);
            args = args.mid(0, stop);
        }
        const bool stats = takeFlag(args, QStringLiteral("--stats"));
        // --version is checked before --help, so when both are given, only the version is printed.
        if (takeFlag(args, QStringLiteral("--version"))) {
            out << QStringLiteral("velmora-cli ") << programVersion() << Qt::endl;
            return 0;
        }
        if (takeFlag(args, QStringLiteral("--help")) || takeFlag(args, QStringLiteral("-h"))) {
            out << table.help();
            return 0;
        }
        CliOptions options;
        // A global option given twice: the later one counts.
        auto global = [&](const QString &name, QString &target) {
            bool found = true;
            while (found) {
                const QString value = takeOption(args, name, &found);
                if (found)
                    target = value;
            }
        };
        global(QStringLiteral("--dir"), options.dir);
        global(QStringLiteral("--account"), options.account);
        global(QStringLiteral("--user"), options.user);
        takePassword(args, options);
        args += tail;

        // With no words, the help goes to the error stream with exit code 2. The single word
        // "help" prints it normally with exit code 0.
        if (args.isEmpty() || args == QStringList{QStringLiteral("help")}) {
            (args.isEmpty() ? err : out) << table.help();
            return args.isEmpty() ? 2 : 0;
        }
        int used = 0;
        const CliCommand *command = table.find(args, &used);
        if (!command)
            throw CliError(QStringLiteral("未知命令：%1（velmora-cli --help 列出全部命令）").arg(args.join(QLatin1Char(' '))));
        const QStringList rest = args.mid(used);
        // A negative maxArgs means there is no upper limit.
        if (rest.size() < command->minArgs || (command->maxArgs >= 0 && rest.size() > command->maxArgs))
            throw CliError(QStringLiteral("参数不对，用法：") + table.usage(*command));

        // The scope makes this session current for the call, and restores the previous one on
        // return or on a throw.
        SessionScope scope;
        Session &s = scope.get();
        s.AppDir = computeAppDir(options.dir);
        CliContext ctx(options, s.AppDir, s, out);
        // The counts are shown also when the command fails: a refusal costs round trips too.
        struct StatsLine
        {
            bool wanted;
            Session &session;
            QTextStream &err;
            // The destructor runs during stack unwinding, before the catch clause, so the stats
            // line comes before the error message.
            ~StatsLine()
            {
                if (!wanted)
                    return;
                const DbStats counted = session.AdoConn.stats();
                err << QStringLiteral("数据库：%1 条语句，%2 次往返").arg(counted.statements).arg(counted.roundTrips) << Qt::endl;
            }
        } statsLine{stats, s, err};
        if (command->access != Access::None) {
            enterAndLogIn(ctx);
            if (command->access == Access::SuperUser && !IsSuperUser(s.CurrentOperator))
                throw CliError(QStringLiteral("只有超级用户才能使用 %1 命令！").arg(command->words.join(QLatin1Char(' '))));
        }
        const int code = command->run(ctx, rest);
        // Flushing here keeps the command's output ahead of anything written later.
        out.flush();
        return code;
    } catch (const CliError &e) {
        // out is flushed before the error is written, so output already printed comes before the
        // message.
        out.flush();
        err << QStringLiteral("velmora-cli: ") << e.message() << Qt::endl;
    } catch (const UserError &e) {
        out.flush();
        err << QStringLiteral("velmora-cli: ") << e.message() << Qt::endl;
    } catch (const DbError &e) {
        out.flush();
        err << QStringLiteral("velmora-cli: 数据库错误：") << e.message() << Qt::endl;
    } catch (const std::exception &e) {
        out.flush();
        err << QStringLiteral("velmora-cli: ") << QString::fromLocal8Bit(e.what()) << Qt::endl;
    }
    // Reached only after an exception has been caught.
    return 2;
}

} // namespace velmora::cli
