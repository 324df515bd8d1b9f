// goods import, export and show: the goods catalogue from and to spreadsheets, on the same logic as the
// 货品资料 window.

#include "cli/commands.h"

#include "app/function_registry.h"
#include "data/database.h"
#include "documents/goods_catalogue.h"
#include "documents/goods_import.h"
#include "security/rights.h"

namespace velmora::cli {

namespace {

int importGoods(CliContext &ctx, const QStringList &args)
{
    // Flags are taken from a copy before the count check, so --yes may come before or after the
    // file name. Exactly one word must remain.
    QStringList rest = args;
    const bool yes = takeFlag(rest, QStringLiteral("--yes"));
    if (rest.size() != 1)
        throw CliError(QStringLiteral("用法：goods import FILE.csv|FILE.xlsx [--yes]"));
    // The modify right is checked before the file is read, so a refused operator learns nothing
    // about its contents.
    ctx.requireRight(GoodsCatalogueCode, RightModify);
    // Planning works out every change without writing anything. applyGoodsImport later writes only
    // this plan.
    GoodsImportPlan plan = planGoodsImport(ctx.session, readTableFile(rest.first()));
    QTextStream &err = errorStream();
    if (!plan.ignoredColumns.isEmpty())
        ctx.out << QStringLiteral("忽略的列：%1").arg(plan.ignoredColumns.join(QStringLiteral("、"))) << Qt::endl;
    // A single problem stops the whole import. Every problem is listed on err, followed by their
    // count, and the exit code is 1 with nothing written.
    if (!plan.ok()) {
        for (const QString &p : plan.problems)
            err << p << Qt::endl;
        err << QStringLiteral("文件有 %1 处错误，没有导入任何货品").arg(plan.problems.size()) << Qt::endl;
        return 1;
    }
    for (const QString &c : plan.changes)
        ctx.out << c << Qt::endl;
    const QString counts = QStringLiteral("新货品 %1 个，修改 %2 个，不变 %3 个").arg(plan.added).arg(plan.changed).arg(plan.unchanged);
    // Without --yes the command is a dry run: it lists the changes and counts and still exits with
    // 0.
    if (!yes) {
        ctx.out << counts << QStringLiteral("；没有写入（加 --yes 导入）") << Qt::endl;
        return 0;
    }
    applyGoodsImport(ctx.session, plan);
    ctx.out << QStringLiteral("已导入：") << counts << Qt::endl;
    return 0;
}

int exportGoods(CliContext &ctx, const QStringList &args)
{
    ctx.requireOpenRight(GoodsCatalogueCode);
    const QList<QStringList> rows = goodsExportRows(ctx.session.AdoConn);
    const QString error = writeTableFile(args.first(), rows);
    if (!error.isEmpty())
        throw CliError(error);
    // The count printed is one less than the rows written, so four rows written are reported as 3
    // goods.
    ctx.out << QStringLiteral("已导出 %1 个货品到 %2").arg(rows.size() - 1).arg(args.first()) << Qt::endl;
    return 0;
}

int showGoods(CliContext &ctx, const QStringList &args)
{
    ctx.requireOpenRight(GoodsCatalogueCode);
    // The single argument is the name looked up. A missing record is an error, not an empty
    // output.
    const std::optional<GoodsRecord> r = findGoodsRecord(ctx.session.AdoConn, args.first());
    if (!r)
        throw CliError(QStringLiteral("货品“%1”不存在").arg(args.first()));
    // One line per field in the order goodsFields() gives, followed by the category.
    for (const GoodsFieldInfo &f : goodsFields())
        ctx.out << f.title << QStringLiteral("：") << goodsFieldText(*r, f.field) << Qt::endl;
    ctx.out << QStringLiteral("类别：") << r->category << Qt::endl;
    return 0;
}

void registerGoodsCommands(CommandTable &table)
{
    // The two numbers bound the argument words: 1 to 2 here, the file and an optional --yes.
    table.addCommand({{QStringLiteral("goods"), QStringLiteral("import")},
                      QStringLiteral("FILE.csv|FILE.xlsx [--yes]"),
                      QStringLiteral("导入货品资料（按品名对应；列：品名、条码(多个用;分隔)、规格、默认单位、参考进价、零售价、批发价、"
                                     "最低库存、最高库存、停用、备注；空单元格不改原值）；不加 --yes 只列出将要做的修改"),
                      Access::AccountSet,
                      1,
                      2,
                      importGoods});
    table.addCommand({{QStringLiteral("goods"), QStringLiteral("export")},
                      QStringLiteral("FILE.csv|FILE.xlsx"),
                      QStringLiteral("导出全部货品资料（CSV 为 UTF-8）"),
                      Access::AccountSet,
                      1,
                      1,
                      exportGoods});
    table.addCommand({{QStringLiteral("goods"), QStringLiteral("show")},
                      QStringLiteral("NAME"),
                      QStringLiteral("显示一个货品的资料和条码"),
                      Access::AccountSet,
                      1,
                      1,
                      showGoods});
}

} // namespace

VELMORA_CLI_GROUP(registerGoodsCommands)

} // namespace velmora::cli
