/*
 * Registers the account create and account list commands; neither of them needs an account set or
 * a login. create turns a failed result into a CliError. list prints each account set in
 * config.ini as its code and name, separated by a tab.
 */
#include "cli/commands.h"

#include "app/account_sets.h"
#include "app/config.h"

namespace velmora::cli {

namespace {

int createAccount(CliContext &ctx, const QStringList &args)
{
    // The table allows exactly two arguments, so at(0) and at(1) always exist here.
    const AccountSetResult r = createAccountSet(ctx.appDir, args.at(0), args.at(1));
    if (!r.ok)
        throw CliError(r.message);
    ctx.out << r.message << Qt::endl;
    return 0;
}

int listAccounts(CliContext &ctx, const QStringList &)
{
    const ConfigIni config(ConfigIni::pathIn(ctx.appDir));
    for (const AccountSetEntry &e : config.accountSets())
        ctx.out << e.code << QLatin1Char('\t') << e.name << Qt::endl;
    return 0;
}

void registerAccountCommands(CommandTable &table)
{
    // The two numbers after Access::None are the smallest and largest argument counts the table
    // accepts.
    table.addCommand(
        {{QStringLiteral("account"), QStringLiteral("create")},
         QStringLiteral("CODE NAME"),
         QStringLiteral("新建账套：SQLite 文件 data/CODE.db；config.ini 中 [DataSource] Net=1 时在数据库服务器上建立数据库 CODE"),
         Access::None,
         2,
         2,
         createAccount});
    table.addCommand({{QStringLiteral("account"), QStringLiteral("list")},
                      QString(),
                      QStringLiteral("列出 config.ini 中的账套：代码<Tab>名称"),
                      Access::None,
                      0,
                      0,
                      listAccounts});
}

} // namespace

VELMORA_CLI_GROUP(registerAccountCommands)

} // namespace velmora::cli
