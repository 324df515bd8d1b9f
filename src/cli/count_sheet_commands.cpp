// count-sheet new, fill, show and post: stock-taking from scripts, on the logic of the count sheet window.

#include "app/clock.h"
#include "app/text_format.h"
#include "cli/commands.h"
#include "documents/count_sheet.h"
#include "documents/document.h"
#include "security/rights.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cstdio>

namespace velmora::cli {

namespace {

// One stderr stream shared by this file's handlers, made on first use. Refusals that are not
// thrown (a bad count file, posting without --yes) are written here, and the handler returns 1.
QTextStream &errors()
{
    static QTextStream err(stderr);
    return err;
}

// Needs the 新增 right on count sheets. All options are taken out first so that any leftover word is
// refused as unknown. dated tells an absent --date, which means today, from a given one, which
// must parse as a valid date. Prints the number createCountSheet returns.
int newSheet(CliContext &ctx, const QStringList &args)
{
    ctx.requireRight(countSheetCode, RightAdd);
    QStringList rest = args;
    CountSheet sheet;
    sheet.warehouse = takeOption(rest, QStringLiteral("--warehouse"));
    bool dated = false;
    const QString date = takeOption(rest, QStringLiteral("--date"), &dated);
    sheet.category = takeOption(rest, QStringLiteral("--category"));
    sheet.handler = takeOption(rest, QStringLiteral("--handler"));
    sheet.withZero = takeFlag(rest, QStringLiteral("--with-zero"));
    sheet.blind = takeFlag(rest, QStringLiteral("--blind"));
    if (!rest.isEmpty())
        throw CliError(QStringLiteral("不认识的参数：%1").arg(rest.join(QLatin1Char(' '))));
    // Trimmed, so a warehouse made only of blanks counts as none.
    if (sheet.warehouse.trimmed().isEmpty())
        throw CliError(QStringLiteral("请用 --warehouse 指定盘点的货位"));
    sheet.date = dated ? parseDate(date) : today();
    if (!sheet.date.isValid())
        throw CliError(QStringLiteral("--date 要写成 YYYY-MM-DD：%1").arg(date));
    ctx.out << createCountSheet(ctx.session, sheet) << Qt::endl;
    return 0;
}

// Registered with exactly two arguments, so at(0) is the sheet number and at(1) the file. A posted
// sheet is refused before the file is opened. readCountFile fills the loaded sheet. On failure its
// message goes to stderr, the sheet is not saved, and the exit code is 1.
int fillSheet(CliContext &ctx, const QStringList &args)
{
    ctx.requireRight(countSheetCode, RightModify);
    CountSheet sheet = loadCountSheet(ctx.session, args.at(0));
    if (sheet.posted)
        throw CliError(QStringLiteral("盘点单“%1”已过账，不能再修改").arg(sheet.id));
    QFile f(args.at(1));
    if (!f.open(QIODevice::ReadOnly))
        throw CliError(QStringLiteral("无法读取文件：%1").arg(args.at(1)));
    const CountFileResult r = readCountFile(f.readAll(), QFileInfo(args.at(1)).fileName(), sheet);
    if (!r.ok) {
        errors() << r.message << Qt::endl;
        return 1;
    }
    saveCountSheet(ctx.session, sheet);
    ctx.out << r.message << Qt::endl;
    return 0;
}

// Quotes a cell only when it holds a comma, a double quote or a newline. Each inner quote is
// doubled and the cell wrapped in quotes: 5"x3 becomes "5""x3". Other cells pass unchanged.
QString csvCell(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString t = text;
    t.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// Needs only the open right. The output is indented JSON, CSV, or by default tab-separated text.
// Up to three arguments admit the number plus "--format csv" as two words. The format is validated
// before the sheet is loaded.
int showSheet(CliContext &ctx, const QStringList &args)
{
    ctx.requireOpenRight(countSheetCode);
    QStringList rest = args;
    const QString format = takeOption(rest, QStringLiteral("--format"));
    if (!format.isEmpty() && format != QLatin1String("csv") && format != QLatin1String("json"))
        throw CliError(QStringLiteral("--format 只能是 csv 或 json：%1").arg(format));
    if (rest.size() != 1)
        throw CliError(QStringLiteral("请给出一个盘点单号"));
    const CountSheet sheet = loadCountSheet(ctx.session, rest.first());
    if (format == QLatin1String("json")) {
        QJsonArray lines;
        for (const CountLine &l : sheet.lines) {
            QJsonObject o{{QStringLiteral("goods"), l.goods},
                          {QStringLiteral("unit"), l.unit},
                          {QStringLiteral("book"), l.book},
                          {QStringLiteral("remark"), l.remark}};
            // An uncounted line gets JSON null for counted and difference, which keeps it apart
            // from a count of zero.
            o.insert(QStringLiteral("counted"), l.counted ? QJsonValue(l.countedQuantity) : QJsonValue());
            o.insert(QStringLiteral("difference"), l.counted ? QJsonValue(l.difference()) : QJsonValue());
            lines << o;
        }
        const QJsonObject doc{{QStringLiteral("id"), sheet.id},
                              {QStringLiteral("date"), formatDate(sheet.date)},
                              {QStringLiteral("warehouse"), sheet.warehouse},
                              {QStringLiteral("category"), sheet.category},
                              {QStringLiteral("state"), sheet.stateText()},
                              {QStringLiteral("adjustment"), sheet.adjustment},
                              {QStringLiteral("lines"), lines}};
        // Written without Qt::endl, so the stream is flushed here before returning.
        ctx.out << QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented));
        ctx.out.flush();
        return 0;
    }
    // Only the plain text form starts with a header line: number, date, warehouse, state, and the
    // adjustment document's number when there is one. CSV begins directly with the column names.
    if (format.isEmpty()) {
        ctx.out << QStringLiteral("盘点单 %1  日期 %2  货位 %3  %4%5")
                       .arg(sheet.id, formatDate(sheet.date), sheet.warehouse, sheet.stateText(),
                            sheet.adjustment.isEmpty() ? QString() : QStringLiteral("  库存调整单 ") + sheet.adjustment)
                << Qt::endl;
    }
    ctx.out << (format.isEmpty() ? QStringLiteral("品名\t单位\t账面数量\t实盘数量\t差异\t备注")
                                 : QStringLiteral("品名,单位,账面数量,实盘数量,差异,备注"))
            << Qt::endl;
    const QChar separator = format.isEmpty() ? QLatin1Char('\t') : QLatin1Char(',');
    // Uncounted lines leave the counted quantity and difference cells empty. Cells are quoted only
    // in CSV; the tab form prints them as they are.
    for (const CountLine &l : sheet.lines) {
        const QStringList cells{l.goods,
                                l.unit,
                                formatNumber(l.book),
                                l.counted ? formatNumber(l.countedQuantity) : QString(),
                                l.counted ? formatNumber(l.difference()) : QString(),
                                l.remark};
        QStringList shown;
        for (const QString &c : cells)
            shown << (format.isEmpty() ? c : csvCell(c));
        ctx.out << shown.join(separator) << Qt::endl;
    }
    return 0;
}

// Needs the 修改 right on count sheets. Documents dated after the count that moved these goods are
// listed on stderr. Without --yes the command stops there with exit code 1; with --yes it posts
// anyway.
int postSheet(CliContext &ctx, const QStringList &args)
{
    ctx.requireRight(countSheetCode, RightModify);
    QStringList rest = args;
    const bool yes = takeFlag(rest, QStringLiteral("--yes"));
    if (rest.size() != 1)
        throw CliError(QStringLiteral("请给出一个盘点单号"));
    const CountSheet sheet = loadCountSheet(ctx.session, rest.first());
    const QList<LaterDocument> later = laterDocuments(ctx.session, sheet);
    if (!later.isEmpty()) {
        errors() << QStringLiteral("盘点日期 %1 之后有 %2 张单据动过这些货品：").arg(formatDate(sheet.date)).arg(later.size()) << Qt::endl;
        for (const LaterDocument &d : later)
            errors() << QStringLiteral("  %1  %2  %3").arg(d.id, formatDate(d.date), QString::number(d.code)) << Qt::endl;
        if (!yes) {
            errors() << QStringLiteral("账面数量按盘点日期计算；确认无误后加 --yes 过账") << Qt::endl;
            return 1;
        }
    }
    // postCountSheet returns the adjustment document's number. When it is empty (counts equal the
    // books) only a note goes to stderr, and stdout stays empty.
    const QString adjustment = postCountSheet(ctx.session, sheet.id);
    if (adjustment.isEmpty())
        errors() << QStringLiteral("实盘与账面一致，没有生成库存调整单") << Qt::endl;
    else
        ctx.out << adjustment << Qt::endl;
    return 0;
}

void registerCountSheetCommands(CommandTable &table)
{
    table.addCommand({{QStringLiteral("count-sheet"), QStringLiteral("new")},
                      QStringLiteral("--warehouse 货位 [--date YYYY-MM-DD] [--category 类别] [--with-zero] [--blind] [--handler 经手人]"),
                      QStringLiteral("新建盘点单：按盘点日期的账面数量列出货位中的货品，打印盘点单号"),
                      Access::AccountSet,
                      0,
                      -1,
                      newSheet});
    table.addCommand({{QStringLiteral("count-sheet"), QStringLiteral("fill")},
                      QStringLiteral("NUMBER FILE.csv|FILE.xlsx"),
                      QStringLiteral("从 CSV（UTF-8 或 GBK）或 XLSX 文件读入实盘数量（“品名”和“实盘数量”两列）；有问题时一个也不读入"),
                      Access::AccountSet,
                      2,
                      2,
                      fillSheet});
    table.addCommand({{QStringLiteral("count-sheet"), QStringLiteral("show")},
                      QStringLiteral("NUMBER [--format csv|json]"),
                      QStringLiteral("显示盘点单：账面数量、实盘数量和差异"),
                      Access::AccountSet,
                      1,
                      3,
                      showSheet});
    table.addCommand({{QStringLiteral("count-sheet"), QStringLiteral("post")},
                      QStringLiteral("NUMBER [--yes]"),
                      QStringLiteral("盘点单过账：生成盘点差异的库存调整单并打印其编号；盘点日期之后有单据时需加 --yes"),
                      Access::AccountSet,
                      1,
                      2,
                      postSheet});
}

} // namespace

VELMORA_CLI_GROUP(registerCountSheetCommands)

} // namespace velmora::cli
