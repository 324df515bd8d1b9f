// import, delete, check and demo: the document commands, on the same logic as the document windows.

#include "cli/commands.h"

#include "data/database.h"
#include "documents/document_commands.h"
#include "documents/document_import.h"
#include "documents/document.h"
#include "documents/document_logic.h"
#include "security/rights.h"

#include <QFile>
#include <cstdio>
#include <unistd.h>

namespace velmora::cli {

namespace {

QTextStream &errorStream()
{
    static QTextStream err(stderr);
    return err;
}

int importDocuments(CliContext &ctx, const QStringList &args)
{
    QStringList rest = args;
    const bool yes = takeFlag(rest, QStringLiteral("--yes"));
    if (rest.size() != 1)
        throw CliError(QStringLiteral("用法：import FILE.json [--yes]"));
    ImportCommandOptions options;
    // The browser's rights: 新增 for new documents, 修改 for those named by id.
    options.authorize = [&](const Document &d) { ctx.requireRight(d.code, d.id.isEmpty() ? RightAdd : RightModify); };
    options.showProgress = isatty(fileno(stderr));
    return importCommand(ctx.session, rest.first(), yes, ctx.out, errorStream(), options);
}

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

int checkDocuments(CliContext &ctx, const QStringList &)
{
    return checkCommand(ctx.session, ctx.out, errorStream());
}

int demo(CliContext &ctx, const QStringList &args)
{
    return demoCommand(ctx.session, args.first(), ctx.out, errorStream());
}

void registerDocumentCommands(CommandTable &table)
{
    table.add({{QStringLiteral("import")}, QStringLiteral("FILE.json [--yes]"),
               QStringLiteral("导入单据（JSON），打印每张已保存单据的编号；销售单超出库存的提问回答“否”，除非给出 --yes"),
               Access::AccountSet, 1, 2, importDocuments});
    table.add({{QStringLiteral("delete")}, QStringLiteral("ID..."),
               QStringLiteral("删除单据（与单据浏览窗口的删除相同，全部在一个事务中）"), Access::AccountSet, 1, -1, deleteDocuments});
    table.add({{QStringLiteral("check")}, QString(),
               QStringLiteral("检查账套：数据库完整性、往来账、库存与单据明细、单据编号、基础资料引用；有问题时退出码为 1"),
               Access::AccountSet, 0, 0, checkDocuments});
    table.add({{QStringLiteral("demo")}, QStringLiteral("CODE"),
               QStringLiteral("新建演示账套 CODE：一家小商店半年的供应商、客户、货品、货位和各种单据"), Access::None, 1, 1, demo});
}

} // namespace

VELMORA_CLI_GROUP(registerDocumentCommands)

} // namespace velmora::cli
