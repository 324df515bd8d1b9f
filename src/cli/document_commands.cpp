// import, delete, check and demo: the document commands, on the same logic as the document windows.

#include "cli/document_commands.h"

#include "app/account_sets.h"
#include "cli/commands.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "data/recosting.h"
#include "documents/demo_data.h"
#include "documents/document.h"
#include "documents/document_import.h"
#include "documents/document_logic.h"
#include "documents/integrity.h"
#include "reports/stock_value_check.h"
#include "security/rights.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace velmora::cli {

// Reads and parses the whole file inside the inner block, so the QFile is closed before importing.
// When options.authorize is set, it is called on every document before importDocuments runs. A
// throw from it therefore stops the command before anything is saved. A file that cannot be read
// or parsed gives exit code 1.
int importCommand(Session &s, const QString &file, bool answerYes, QTextStream &out, QTextStream &err, const ImportCommandOptions &options)
{
    ImportFile documents;
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            err << QStringLiteral("无法读取文件：%1").arg(file) << Qt::endl;
            return 1;
        }
        // The bytes go as soon as they are parsed.
        if (!documents.load(f.readAll())) {
            err << documents.error() << Qt::endl;
            return 1;
        }
    }
    if (options.authorize) {
        for (int i = 0; i < documents.documentCount(); ++i)
            options.authorize(documents.document(i));
    }
    QElapsedTimer clock;
    clock.start();
    // The progress text starts with \r and overwrites itself. Before any other stderr note, a
    // newline ends it so the note begins on its own line.
    bool progressShown = false;
    ImportSink sink;
    // Saved numbers go out with '\n' and no flush. The progress callback flushes after each
    // committed group.
    sink.saved = [&](int, const QString &id) { out << id << '\n'; };
    // Already imported: its number is printed again, so a re-run prints the same numbers.
    sink.skipped = [&](int position, const QString &id, const QString &note) {
        out << id << '\n';
        if (progressShown) {
            err << '\n';
            progressShown = false;
        }
        err << QStringLiteral("第%1张单据：%2").arg(position).arg(note) << Qt::endl;
    };
    sink.refused = [&](int position, const QString &why) {
        if (progressShown) {
            err << '\n';
            progressShown = false;
        }
        err << QStringLiteral("第%1张单据未保存：%2").arg(position).arg(why) << Qt::endl;
    };
    sink.progress = [&](int done, qint64 lines) {
        // The numbers of a committed group are out before the next group begins.
        out.flush();
        if (!options.showProgress)
            return;
        // Elapsed time is clamped to at least 1 ms to avoid dividing by zero: 3000 lines after
        // 1500 ms shows 2000 lines per second.
        const double seconds = qMax<qint64>(1, clock.elapsed()) / 1000.0;
        err << QStringLiteral("\r已导入 %1/%2 张单据，%3 行，每秒 %4 行")
                   .arg(done)
                   .arg(documents.documentCount())
                   .arg(lines)
                   .arg(qRound64(lines / seconds));
        err.flush();
        progressShown = true;
    };
    const ImportSummary summary = importDocuments(s, documents, answerYes, sink, options.groupSize);
    out.flush();
    if (progressShown)
        err << Qt::endl;
    if (summary.notAttempted > 0)
        err << QStringLiteral("其余 %1 张单据未导入").arg(summary.notAttempted) << Qt::endl;
    // Exit 0 only when none was refused and none was left unattempted. Skipped, already-imported
    // documents do not count against it.
    return summary.refused == 0 && summary.notAttempted == 0 ? 0 : 1;
}

// All ids go to one deleteDocumentsByNumber call. On UserError or DbError the message is printed
// and 1 returned with nothing reported deleted. The 已删除 lines follow only after the whole call
// succeeds.
int deleteCommand(Session &s, const QStringList &ids, QTextStream &out, QTextStream &err)
{
    if (ids.isEmpty()) {
        err << QStringLiteral("请给出要删除的单据编号") << Qt::endl;
        return 1;
    }
    try {
        deleteDocumentsByNumber(s, ids);
    } catch (const UserError &e) {
        err << e.message() << Qt::endl;
        return 1;
    } catch (const DbError &e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    for (const QString &id : ids)
        out << QStringLiteral("已删除 %1").arg(id) << Qt::endl;
    return 0;
}

// Collects the findings of the integrity, stock-value and costing checks into one list. A DbError
// in any of them prints only the error and returns 1. Any finding makes the exit code 1.
int checkCommand(Session &s, QTextStream &out, QTextStream &err)
{
    QStringList findings;
    try {
        findings = checkAccountSet(s.AdoConn);
        findings << reports::stockValueMismatches(s.AdoConn);
        findings << costingMismatches(s.AdoConn);
    } catch (const DbError &e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    for (const QString &f : findings)
        out << f << Qt::endl;
    if (findings.isEmpty())
        out << QStringLiteral("未发现问题") << Qt::endl;
    return findings.isEmpty() ? 0 : 1;
}

// Creates the set named 演示账套 plus the code and enters it. Because the command is Access::None, no
// login has happened, so the operator becomes 超级用户 when none is set. The set is then filled on the
// demo plan, with a stderr note every 200 saved documents.
int demoCommand(Session &s, const QString &code, QTextStream &out, QTextStream &err)
{
    const AccountSetResult created = createAccountSet(s.AppDir, code, QStringLiteral("演示账套") + code);
    if (!created.ok) {
        err << created.message << Qt::endl;
        return 1;
    }
    const EnterResult entered = enterAccountSet(s, code);
    if (!entered.ok()) {
        err << entered.fullText() << Qt::endl;
        return 1;
    }
    if (s.CurrentOperator.isEmpty())
        s.CurrentOperator = QStringLiteral("超级用户");
    try {
        const int saved = fillPlannedAccountSet(s, PlanScale::demo(), [&](int n) {
            if (n % 200 == 0)
                err << QStringLiteral("已保存 %1 张单据").arg(n) << Qt::endl;
        });
        out << QStringLiteral("账套 %1 已建立，共 %2 张单据").arg(code).arg(saved) << Qt::endl;
    } catch (const UserError &e) {
        err << e.message() << Qt::endl;
        return 1;
    } catch (const DbError &e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

namespace {

int importDocuments(CliContext &ctx, const QStringList &args)
{
    QStringList rest = args;
    const bool yes = takeFlag(rest, QStringLiteral("--yes"));
    if (rest.size() != 1)
        throw CliError(QStringLiteral("用法：import FILE.json [--yes]"));
    ImportCommandOptions options;
    // The browser's rights: 新增 for new documents, 修改 for those named by id.
    options.authorize = [&](const Document &d) { ctx.requireRight(d.code, d.id.isEmpty() ? RightAdd : RightModify); };
    // The \r progress line is shown only when stderr is a terminal.
    options.showProgress = isatty(fileno(stderr));
    return importCommand(ctx.session, rest.first(), yes, ctx.out, errorStream(), options);
}

// Every id is looked up and its 删除 right checked before deleteCommand runs. An unknown id (code 0)
// or a missing right refuses the whole command with nothing deleted.
int deleteDocuments(CliContext &ctx, const QStringList &args)
{
    for (const QString &id : args) {
        const int code = documentCodeOf(ctx.session.AdoConn, id);
        if (code == 0)
            throw CliError(QStringLiteral("单据“%1”不存在").arg(id));
        ctx.requireRight(code, RightDelete);
    }
    return deleteCommand(ctx.session, args, ctx.out, errorStream());
}

int checkDocuments(CliContext &ctx, const QStringList &args)
{
    QStringList rest = args;
    const bool quick = takeFlag(rest, QStringLiteral("--quick"));
    if (!rest.isEmpty())
        throw CliError(QStringLiteral("用法：check [--quick]"));
    if (quick) {
        // What entering checks, and nothing more: the runner has entered the account set (file or
        // server, version, the nine lists) and logged in.
        int entries = 0;
        // Sums the entries of every lookup list the session loaded on entering.
        for (const LookupList *l : ctx.session.lists().all())
            entries += l->Count();
        ctx.out << QStringLiteral("账套 %1 可以进入：基础资料 %2 条。").arg(ctx.session.CurrentAccountSet.code).arg(entries) << Qt::endl;
        return 0;
    }
    return checkCommand(ctx.session, ctx.out, errorStream());
}

// Registered with exactly one argument, so args.first() is the new set's code.
int demo(CliContext &ctx, const QStringList &args)
{
    return demoCommand(ctx.session, args.first(), ctx.out, errorStream());
}

void registerDocumentCommands(CommandTable &table)
{
    table.addCommand({{QStringLiteral("import")},
                      QStringLiteral("FILE.json [--yes]"),
                      QStringLiteral("导入单据（JSON），打印每张已保存单据的编号；销售单超出库存的提问回答“否”，除非给出 --yes"),
                      Access::AccountSet,
                      1,
                      2,
                      importDocuments});
    table.addCommand({{QStringLiteral("delete")},
                      QStringLiteral("ID..."),
                      QStringLiteral("删除单据（与单据浏览窗口的删除相同，全部在一个事务中）"),
                      Access::AccountSet,
                      1,
                      -1,
                      deleteDocuments});
    table.addCommand({{QStringLiteral("check")},
                      QStringLiteral("[--quick]"),
                      QStringLiteral("检查账套：数据库完整性、往来账、库存与单据明细、单据编号、基础资料引用；有问题时退出码为 1。"
                                     "--quick 只检查能否进入账套（连接、版本、基础资料列表、登录）"),
                      Access::AccountSet,
                      0,
                      1,
                      checkDocuments});
    table.addCommand({{QStringLiteral("demo")},
                      QStringLiteral("CODE"),
                      QStringLiteral("新建演示账套 CODE：一家小商店半年的供应商、客户、货品、货位和各种单据"),
                      Access::None,
                      1,
                      1,
                      demo});
}

} // namespace

VELMORA_CLI_GROUP(registerDocumentCommands)

} // namespace velmora::cli
