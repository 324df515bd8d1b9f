// costing: the account set's costing method (成本计算方法), shown and switched.

#include "cli/commands.h"

#include "data/costing.h"
#include "maintenance/costing_switch.h"

namespace velmora::cli {

namespace {

// Joins the stored name of each known costing method with "|", in the order costingMethods() gives
// them, for the usage and error messages.
QString methodWords()
{
    QStringList words;
    for (const CostingMethodInfo &m : costingMethods())
        words << QLatin1String(m.stored);
    return words.join(QLatin1Char('|'));
}

// With no argument it prints the current method's caption followed by its stored name in
// parentheses. With one method name it switches, and demands --yes only when that method differs
// from the current one. Naming the current method needs no --yes and still goes through
// switchCostingMethod.
int costing(CliContext &ctx, const QStringList &args)
{
    QStringList rest = args;
    const bool yes = takeFlag(rest, QStringLiteral("--yes"));
    Database &db = ctx.session.AdoConn;
    const CostingMethodInfo &current = costingMethodInfo(costingMethod(db));
    if (rest.isEmpty()) {
        ctx.out << QString::fromUtf8(current.caption) << QStringLiteral(" (") << QLatin1String(current.stored) << QLatin1Char(')')
                << Qt::endl;
        return 0;
    }
    if (rest.size() > 1)
        throw CliError(QStringLiteral("只能给出一种成本计算方法：%1").arg(methodWords()));
    CostingMethod to;
    if (!costingMethodOf(rest.first(), to))
        throw CliError(QStringLiteral("不认识的成本计算方法“%1”，应为 %2").arg(rest.first(), methodWords()));
    if (to != current.method && !yes)
        throw CliError(QStringLiteral("切换成本计算方法会重新计算整个账套的成本（之前先做安全备份）；确认请加 --yes"));
    QTextStream err(stderr);
    // Progress goes to stderr so stdout carries only the final message. A line is written whenever
    // done is a multiple of 500 and at the end: with 1200 goods, that is 500, 1000 and 1200.
    const CostingSwitchResult r = switchCostingMethod(ctx.session, to, [&](int done, int total) {
        if (done % 500 == 0 || done == total)
            err << QStringLiteral("已重新计算 %1/%2 种货品").arg(done).arg(total) << Qt::endl;
    });
    if (!r.ok)
        throw CliError(r.message);
    ctx.out << r.message << Qt::endl;
    return 0;
}

void registerCostingCommands(CommandTable &table)
{
    // Zero to two arguments cover a bare call, a method, and a method with --yes. The handler
    // itself refuses two method words.
    table.addCommand({{QStringLiteral("costing")},
                      QStringLiteral("[moving-average|last-price --yes]"),
                      QStringLiteral("显示成本计算方法；给出方法和 --yes 时先做安全备份，再按该方法重新计算整个账套的成本"),
                      Access::SuperUser,
                      0,
                      2,
                      costing});
}

} // namespace

VELMORA_CLI_GROUP(registerCostingCommands)

} // namespace velmora::cli
