/*
 * Runs one report code from the command line: the code, format and condition options are read,
 * rights are checked, and then a chart, a ledger, the performance statement (3015) or an ordinary
 * report query is run. Results are written as CSV or JSON to a file or the standard output, as an
 * xlsx grid export, or, for the other print formats, through the report's print template. The
 * options must use up every argument, and leftovers are an error.
 */
#include "cli/commands.h"

#include "app/text_format.h"
#include "data/lookup_lists.h"
#include "reports/charts.h"
#include "reports/grid_export.h"
#include "reports/ledger.h"
#include "reports/performance_statement.h"
#include "reports/print_catalogue.h"
#include "reports/print_painter.h"
#include "reports/report_catalogue.h"
#include "reports/report_output.h"
#include "reports/report_runner.h"

#include "app/clock.h"

#include <QFile>
#include <QSaveFile>

namespace velmora::cli {

namespace {

using namespace velmora::reports;

QDate dateOption(QStringList &args, const QString &name, const QDate &fallback)
{
    bool found = false;
    // An option left out gives fallback; one given with text that parseDate cannot read stops the
    // command with the option's name and the text.
    const QString text = takeOption(args, name, &found);
    if (!found)
        return fallback;
    const QDate d = parseDate(text);
    if (!d.isValid())
        throw CliError(QStringLiteral("%1 要写成 YYYY-MM-DD：%2").arg(name, text));
    return d;
}

// The condition boxes of the code's window, filled from the options.
ReportConditions conditionsFrom(CliContext &ctx, int code, QStringList &args)
{
    // The dates start from the defaults and are replaced only when their options are given.
    ReportConditions c = ReportConditions::defaults();
    c.from = dateOption(args, QStringLiteral("--from"), c.from);
    c.to = dateOption(args, QStringLiteral("--to"), c.to);
    c.partner = takeOption(args, QStringLiteral("--partner"));
    c.goods = takeOption(args, QStringLiteral("--goods"));
    c.warehouse = takeOption(args, QStringLiteral("--warehouse"));
    c.category = takeOption(args, QStringLiteral("--category"));
    c.kind = takeOption(args, QStringLiteral("--kind"));
    c.activity = takeOption(args, QStringLiteral("--activity"));
    c.customer = takeOption(args, QStringLiteral("--customer"));
    c.supplier = takeOption(args, QStringLiteral("--supplier"));
    // The --kind check applies to code 3006 only, and only when a kind was given.
    if (code == 3006 && !c.kind.isEmpty() && !salesRankingKinds().contains(c.kind))
        throw CliError(QStringLiteral("--kind 只能是 %1").arg(salesRankingKinds().join(QStringLiteral("、"))));
    // The selections a double-click hands to the detail reports.
    if (code == 3013 || code == 3014)
        c.drillDownFilter = c.partner.isEmpty() ? QString() : partnerDrillDownFilter(code == 3014, c.partner);
    resolveListEntries(code, c, ctx.session.lists());
    return c;
}

GridExport chartGrid(const ChartData &chart)
{
    GridExport g;
    g.title = chart.title;
    g.columns << GridExportColumn{QStringLiteral("月份"), 100};
    for (const ChartSeries &s : chart.series)
        g.columns << GridExportColumn{s.title, 100};
    g.rowCount = int(chart.months.size());
    // The lambda keeps a reference to chart, so the grid may be used only while chart lives, and
    // runReportCommand uses it at once. A cell scans the series for the point whose label equals
    // the row's month: with months A and B and a series holding only B, row A of that column is
    // empty.
    g.cell = [&chart](int row, int column) -> QVariant {
        const QString month = chart.months.at(row);
        if (column == 0)
            return month;
        for (const ChartPoint &p : chart.series.at(column - 1).points) {
            if (p.label == month)
                return p.value;
        }
        return {};
    };
    return g;
}

void writeOut(CliContext &ctx, const QString &path, const QByteArray &data)
{
    // Without a path the data goes to the standard output as UTF-8, gets a newline when it does
    // not end with one, and is flushed. With a path, QSaveFile replaces the file only after a
    // complete write.
    if (path.isEmpty()) {
        ctx.out << QString::fromUtf8(data);
        if (!data.endsWith('\n'))
            ctx.out << Qt::endl;
        ctx.out.flush();
        return;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw CliError(QStringLiteral("不能写入文件：%1").arg(path));
}

void writeXlsxOut(const QString &path, const GridExport &grid)
{
    // xlsx has no standard-output form, so it needs a file.
    if (path.isEmpty())
        throw CliError(QStringLiteral("--format xlsx 需要 --out 文件"));
    QString error;
    if (!writeGridXlsx(path, grid, &error))
        throw CliError(error);
}

int runReportCommand(CliContext &ctx, const QStringList &arguments)
{
    QStringList args = arguments;
    bool ok = false;
    // The first argument is the code. Text that is no number and a code that no runner knows both
    // get the same error, which names the argument as typed.
    const int code = args.takeFirst().toInt(&ok);
    if (!ok || !(findReport(code) || isLedger(code) || code == 3015 || isChart(code)))
        throw CliError(QStringLiteral("没有这个报表：%1").arg(arguments.first()));
    bool formatGiven = false;
    QString format = takeOption(args, QStringLiteral("--format"), &formatGiven);
    if (!formatGiven)
        format = QStringLiteral("csv");
    const QString out = takeOption(args, QStringLiteral("--out"));
    // xlsx stays the grid's own spreadsheet export; the other print formats go through the template.
    const bool printed = printFormats().contains(format) && format != QLatin1String("xlsx");
    if (format != QLatin1String("csv") && format != QLatin1String("json") && format != QLatin1String("xlsx") && !printed)
        throw CliError(QStringLiteral("--format 只能是 csv、json、xlsx 或 %1：%2").arg(printFormats().join(QStringLiteral("、")), format));
    if (printed && isChart(code))
        throw CliError(QStringLiteral("图表不能打印：%1").arg(code));
    if (printed && out.isEmpty())
        throw CliError(QStringLiteral("--format %1 需要 --out 文件").arg(format));
    const ReportConditions c = conditionsFrom(ctx, code, args);
    // The condition options are taken out first, so anything left over is unknown. Rights are
    // checked only after all arguments are valid, and the print right only for a printed format.
    if (!args.isEmpty())
        throw CliError(QStringLiteral("不认识的参数：%1").arg(args.join(QLatin1Char(' '))));
    ctx.requireOpenRight(code);
    if (printed)
        ctx.requirePrintRight(code);

    Database &db = ctx.session.AdoConn;
    if (isChart(code)) {
        // Charts run without the conditions.
        const ChartData chart = runChart(db, code);
        if (format == QLatin1String("json"))
            writeOut(ctx, out, chartJson(chart));
        else if (format == QLatin1String("csv"))
            writeOut(ctx, out, chartCsv(chart));
        else
            writeXlsxOut(out, chartGrid(chart));
        return 0;
    }
    // 3015 is run for today's date alone, also without the conditions; ledgers and ordinary
    // reports get them.
    const ReportResult r = isLedger(code) ? runLedger(db, code, c)
                           : code == 3015 ? runPerformanceStatement(db, today())
                                          : runReportQuery(db, code, c);
    if (printed) {
        // The print of the report window (or of the ledger or statement window) through its template.
        const bool window = isLedger(code) || code == 3015;
        // The third argument differs between the ledger and statement windows and all other
        // reports.
        const PrintData data = reportPrintData(r, reportInfoFor(code, c, r), window ? QStringLiteral("Jit") : QStringLiteral("DBP1"));
        const LaidOutDocument doc = preparePrint(ctx.appDir, reportTemplateName(code, c.kind), data);
        // Warnings go to the error stream; unlike print, this path does not list the written
        // files.
        for (const QString &w : doc.warnings)
            QTextStream(stderr) << w << Qt::endl;
        QStringList written;
        QString error;
        if (!exportPrint(doc, format, out, &written, &error))
            throw CliError(error);
        return 0;
    }
    if (format == QLatin1String("json"))
        writeOut(ctx, out, reportJson(r));
    else if (format == QLatin1String("csv"))
        writeOut(ctx, out, reportCsv(r));
    else
        writeXlsxOut(out, reportGridExport(r, r.title(), describeConditions(code, c)));
    return 0;
}

void registerReportCommands(CommandTable &table)
{
    table.addCommand({{QStringLiteral("report")},
                      QStringLiteral("CODE [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--partner 名称] [--goods 品名] [--warehouse 货位] "
                                     "[--category 类别] [--kind 按货品|按经手人|按货位|按货品货位|按类别] [--activity 活动类型] "
                                     "[--customer 客户] [--supplier 供应商] [--format csv|json|xlsx|pdf|png|html|txt] [--out FILE]"),
                      QStringLiteral("运行报表、明细帐、经营业绩表或图表（3001–3026、9310、9311、4001–4004）"),
                      Access::AccountSet,
                      1,
                      -1,
                      runReportCommand});
}

} // namespace

VELMORA_CLI_GROUP(registerReportCommands)

} // namespace velmora::cli
