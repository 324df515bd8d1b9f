// backup, restore, compact, clear-business and initialise: the 数据管理 commands of the main window, on
// the same logic and with the same rights (初始化系统 and 恢复数据 only for 超级用户, 清除数据 the 删除
// right on every document kind).

#include "cli/commands.h"

#include "maintenance/maintenance.h"
#include "maintenance/maintenance_rights.h"

#include <QDir>

namespace velmora::cli {

namespace {

// Turns paths into the platform's separators for the messages shown to the user.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Removes --yes from args. Without it the command stops before any data changes, with a message
// naming the action.
void requireYes(QStringList &args, const QString &what)
{
    if (!takeFlag(args, QStringLiteral("--yes")))
        throw CliError(QStringLiteral("%1会改变账套中的数据，确认请加上 --yes").arg(what));
}

// Called after the flags are taken out, so any word left over is an error.
void noMoreArguments(const QStringList &args)
{
    if (!args.isEmpty())
        throw CliError(QStringLiteral("多余的参数：%1").arg(args.join(QLatin1Char(' '))));
}

int backup(CliContext &ctx, const QStringList &arguments)
{
    QStringList args = arguments;
    const bool force = takeFlag(args, QStringLiteral("--force"));
    if (args.size() != 1)
        throw CliError(QStringLiteral("参数不对，用法：velmora-cli backup FILE [--force]"));
    // The check looks at the name with the extension the engine adds. This line never throws on a
    // refusal. It throws only when there is a question and no --force, using the question's text
    // before "真的覆盖吗？" followed by the --force hint.
    const BackupTargetCheck check = checkBackupTarget(ctx.session, withBackupExtension(args.at(0), ctx.session.AdoConn.engine()));
    if (check.refusal.isEmpty() && !check.question.isEmpty() && !force)
        throw CliError(check.question.section(QStringLiteral("真的覆盖吗？"), 0, 0) + QStringLiteral("确认覆盖请加上 --force"));
    // The printed name is the one returned, which can differ from the typed name by the added
    // extension.
    const QString file = BackupDatabase(ctx.session, args.at(0), {}, force);
    ctx.out << QStringLiteral("备份成功！") << native(file) << Qt::endl;
    return 0;
}

int restore(CliContext &ctx, const QStringList &arguments)
{
    QStringList args = arguments;
    const bool yes = takeFlag(args, QStringLiteral("--yes"));
    if (args.size() != 1)
        throw CliError(QStringLiteral("参数不对，用法：velmora-cli restore FILE --yes"));
    // The backup is checked and described before --yes is looked at, so a run without --yes shows
    // the contents and then fails with the hint.
    auto plan = RestorePlan::prepare(ctx.session, args.at(0));
    ctx.out << plan->describe() << Qt::endl;
    if (!yes)
        throw CliError(QStringLiteral("没有恢复：恢复会取代当前账套的数据，确认请加上 --yes"));
    // apply returns the path of the copy of the current data taken before it is replaced.
    const QString safety = plan->apply();
    ctx.out << QStringLiteral("恢复成功！账套【%1】现在是备份 %2 中的数据：%3。恢复前的数据保存在 ")
                   .arg(ctx.session.CurrentAccountSet.code, native(plan->file()), plan->holdingText())
            << native(safety) << Qt::endl;
    return 0;
}

int compact(CliContext &ctx, const QStringList &)
{
    CompactDatabase(ctx.session);
    ctx.out << QStringLiteral("数据库压缩成功!") << Qt::endl;
    return 0;
}

int clearBusiness(CliContext &ctx, const QStringList &arguments)
{
    QStringList args = arguments;
    requireYes(args, QStringLiteral("清除数据(保留基础信息)"));
    noMoreArguments(args);
    // The clearing right is checked after the arguments and before anything is deleted.
    if (const QString refusal = clearingRightRefusal(); !refusal.isEmpty())
        throw CliError(refusal);
    const QString safety = ClearBusinessData(ctx.session);
    ctx.out << QStringLiteral("清除数据成功! 清除前的数据保存在 ") << native(safety) << Qt::endl;
    // Compacting follows clearing. If compacting fails, the command still exits with 0.
    try {
        CompactDatabase(ctx.session);
        ctx.out << QStringLiteral("数据库压缩成功!") << Qt::endl;
    } catch (const UserError &e) {
        // The data is cleared; only the space of the deleted rows is not given back yet.
        ctx.out << e.message() << Qt::endl;
    }
    return 0;
}

int initialise(CliContext &ctx, const QStringList &arguments)
{
    QStringList args = arguments;
    requireYes(args, QStringLiteral("初始化系统"));
    noMoreArguments(args);
    // The returned path is the copy of the data taken before initialising.
    const QString safety = InitialiseSystem(ctx.session);
    ctx.out << QStringLiteral("初始化系统成功！请重新运行系统！初始化前的数据保存在 ") << native(safety) << Qt::endl;
    return 0;
}

void registerMaintenanceCommands(CommandTable &table)
{
    table.addCommand({{QStringLiteral("backup")},
                      QStringLiteral("FILE [--force]"),
                      QStringLiteral("备份数据：账套的一致副本（检查后才算成功）；文件名缺少扩展名 .db（服务器账套 .dump）时自动加上；"
                                     "不写在账套文件和程序文件夹中，已有的文件不是本账套的备份时需加 --force 才覆盖"),
                      Access::AccountSet,
                      1,
                      2,
                      backup});
    // Only restore and initialise need the super user. The other maintenance commands need just an
    // entered account set.
    table.addCommand({{QStringLiteral("restore")},
                      QStringLiteral("FILE --yes"),
                      QStringLiteral("恢复数据（超级用户）：检查备份并显示其内容，加 --yes 时先另存当前数据到 data/backup 再用备份取代"),
                      Access::SuperUser,
                      1,
                      2,
                      restore});
    // compact accepts no arguments at all.
    table.addCommand(
        {{QStringLiteral("compact")}, QString(), QStringLiteral("修复和压缩数据库（需独占账套）"), Access::AccountSet, 0, 0, compact});
    table.addCommand({{QStringLiteral("clear-business")},
                      QStringLiteral("--yes"),
                      QStringLiteral("清除数据(保留基础信息)：另存到 data/backup 后删除全部单据、收支和库存，保留基础信息、操作员和权限"
                                     "（需要每种单据的删除权限）"),
                      Access::AccountSet,
                      0,
                      1,
                      clearBusiness});
    table.addCommand({{QStringLiteral("initialise")},
                      QStringLiteral("--yes"),
                      QStringLiteral("初始化系统（超级用户）：另存到 data/temp 后清空账套的全部数据表"),
                      Access::SuperUser,
                      0,
                      1,
                      initialise});
}

} // namespace

VELMORA_CLI_GROUP(registerMaintenanceCommands)

} // namespace velmora::cli
