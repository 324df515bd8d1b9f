#pragma once

// The commands of velmora-cli.
//
// Every command lives in a table of commands, filled by one registration function per command group.
// To add a group, put a file src/cli/<group>_commands.cpp next to this one (the build picks up every
// .cpp here) with a registration function, and register it with VELMORA_CLI_GROUP:
//
//     namespace velmora::cli {
//     namespace {
//     int runReportCommand(CliContext &ctx, const QStringList &args)
//     {
//         ctx.requireOpenRight(3001);            // the check the window makes before it opens
//         QStringList rest = args;
//         const QString format = takeOption(rest, QStringLiteral("--format"));  // the command's options
//         ...;                                    // call the logic of velmora_core
//         ctx.out << text << Qt::endl;
//         return 0;
//     }
//     void registerReportCommands(CommandTable &table)
//     {
//         table.addCommand({{QStringLiteral("report"), QStringLiteral("run")}, QStringLiteral("CODE [--format csv|json]"),
//                    QStringLiteral("运行报表"), Access::AccountSet, 1, -1, runReportCommand});
//     }
//     } // namespace
//     VELMORA_CLI_GROUP(registerReportCommands)
//     } // namespace velmora::cli
//
// The words of a command ("report run") are matched first, the rest of the command line goes to the
// handler. Before a handler with Access::AccountSet or Access::SuperUser runs, the runner has entered
// the account set of --account exactly as the account-set dialog does and logged in as --user with
// --password (the login window's check); Access::SuperUser further admits only 超级用户, as the main
// window enables those commands only for him. Rights on modules are the handler's business:
// ctx.requireOpenRight(code) and ctx.requireRight(code, kind) refuse as the windows do.
// A handler reports a refusal by throwing CliError (or letting UserError, DbError through): the tool
// prints one line naming the problem on stderr and exits with code 2. The global options --dir,
// --account, --user, --password-stdin and --password are taken out of the command line before the
// handler sees it (cli/password_input.h: where passwords come from).

#include "app/session.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <stdexcept>

namespace velmora::cli {

// A refusal of the tool: printed as one line, exit code 2.
class CliError : public std::runtime_error
{
public:
    explicit CliError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

enum class Access {
    None,       // needs no account set (config.ini, amounts)
    AccountSet, // enters --account and logs in first
    SuperUser,  // the same, and only 超级用户 may use it
};

struct CliOptions
{
    QString dir;                               // --dir: the program folder (AppDir)
    QString account;                           // --account CODE
    QString user = QStringLiteral("超级用户"); // --user
    QString password;                          // the login password from --password-stdin, VELMORA_PASSWORD or --password
    // No password was given in any of those ways: on a terminal the tool asks for it (without echo)
    // when the empty password does not log in.
    bool mayAskPassword = false;
};

class CliContext
{
public:
    CliContext(const CliOptions &options, const QString &appDir, Session &session, QTextStream &out)
        : options(options), appDir(appDir), session(session), out(out)
    {}

    const CliOptions options;
    const QString appDir;
    Session &session;
    QTextStream &out;

    // The check OpenBrowser / OpenFunctionForm make before a module opens.
    void requireOpenRight(int code) const;
    // The check the document browser makes before a command (新增, 修改, 删除, 查找).
    void requireRight(int code, int kind) const;
    // The check every print makes: the 打印 right on the module printed.
    void requirePrintRight(int code) const;
};

using CommandHandler = std::function<int(CliContext &ctx, const QStringList &args)>;

struct CliCommand
{
    QStringList words; // "account", "create"
    QString arguments; // for the usage line: "CODE NAME"
    QString summary;   // one line of help
    Access access = Access::None;
    int minArgs = 0;
    int maxArgs = 0; // -1: any number
    CommandHandler run;
};

class CommandTable
{
public:
    void addCommand(const CliCommand &command);
    // The command whose words begin the command line (the longest such); *used is the number of
    // words it took. nullptr when none matches.
    const CliCommand *find(const QStringList &commandLine, int *used) const;
    // In help order (sorted by their words).
    QList<CliCommand> commands() const;
    QString usage(const CliCommand &command) const;
    QString help() const;

private:
    QList<CliCommand> m_commands;
};

// Registration of command groups (see the top of this file).
using GroupRegistration = void (*)(CommandTable &table);
bool registerCommandGroup(GroupRegistration registration);
// The table with every registered group.
CommandTable buildCommandTable();

// Takes "--name value" or "--name=value" out of args; an empty text when it is absent (*found tells
// the two apart). Throws CliError when the option has no value.
QString takeOption(QStringList &args, const QString &name, bool *found = nullptr);
// Takes a "--name" flag out of args.
bool takeFlag(QStringList &args, const QString &name);
// The tool's standard error: progress and the notes of a command that goes on (a refusal is thrown as
// CliError instead).
QTextStream &errorStream();

// Runs a whole command line (without the program name): global options, AppDir, the session, entering
// and login, the command. Writes results to out and refusals to err; returns the exit code.
int runCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace velmora::cli

#define VELMORA_CLI_GROUP(registration)                                                                                                    \
    static const bool velmoraCliGroup_##registration = ::velmora::cli::registerCommandGroup(registration);
