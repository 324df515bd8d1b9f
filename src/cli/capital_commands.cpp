/*
 * Registers the capital command. It prints, in the form CapitalAmountText returns, the amount
 * given as its single argument, and it enters no account set.
 */
#include "cli/commands.h"

#include "reports/capital_amount.h"

namespace velmora::cli {

namespace {

int capital(CliContext &ctx, const QStringList &args)
{
    ctx.out << CapitalAmountText(args.at(0)) << Qt::endl;
    return 0;
}

void registerCapitalCommands(CommandTable &table)
{
    table.addCommand({{QStringLiteral("capital")},
                      QStringLiteral("AMOUNT"),
                      QStringLiteral("把金额写成中文大写，如 capital 1234567.89"),
                      Access::None,
                      1,
                      1,
                      capital});
}

} // namespace

VELMORA_CLI_GROUP(registerCapitalCommands)

} // namespace velmora::cli
