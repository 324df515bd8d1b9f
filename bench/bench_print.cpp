// Print benchmarks: a goods bill and a 1,000-row report, each from loading its default template to a
// written PDF (layout, drawing, font embedding), and the same report laid out only.
//
//   velmora-bench-print [--runs 5] [--rows 1000] [--out /tmp]
//
// The data are made in memory with the columns the prints have, so the figures measure printing alone.

#include "reports/print_catalogue.h"
#include "reports/print_painter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <algorithm>
#include <functional>

using namespace velmora;
using namespace velmora::reports;

namespace {

QTextStream out(stdout);

// Runs `step` `runs` times and takes the wall-clock time of each run. It hands the first run back
// through `firstMs` and returns the median of all runs. Callers must pass at least one run, which
// main ensures with std::max.
double medianMs(int runs, const std::function<void()> &step, double *firstMs)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        // Nanoseconds divided by 1e6 give milliseconds that keep their fraction, so fast steps do
        // not round to zero.
        times << t.nsecsElapsed() / 1e6;
    }
    *firstMs = times.first();
    std::sort(times.begin(), times.end());
    // For an even count this picks the upper middle: with four sorted times a, b, c, d it returns
    // c (index 4 / 2 = 2).
    return times.at(times.size() / 2);
}

// Builds a bill with twelve columns and `lines` rows. Columns 6 and 11 are left empty in every
// row. Row indices in the setters follow the order of `names`.
PrintData billData(int lines)
{
    PrintData d;
    d.dataSet = QStringLiteral("H");
    d.title = QStringLiteral("销售出库单");
    d.suggestedName = QStringLiteral("SU26010100001");
    const QStringList names{QStringLiteral("凭证编号"), QStringLiteral("品名"),     QStringLiteral("单位"),
                            QStringLiteral("数量"),     QStringLiteral("单价"),     QStringLiteral("金额"),
                            QStringLiteral("备注"),     QStringLiteral("总金额"),   QStringLiteral("经手人"),
                            QStringLiteral("往来单位"), QStringLiteral("交易日期"), QStringLiteral("自定义编号")};
    QList<ReportColumn> columns;
    // Only the quantity, unit price, amount and total columns are typed as numbers; the others are
    // text.
    for (const QString &n : names)
        columns << ReportColumn{n, n == QLatin1String("数量") || n == QLatin1String("单价") || n == QLatin1String("金额")
                                           || n == QLatin1String("总金额")
                                       ? ColumnType::Number
                                       : ColumnType::Text};
    // Code 2002 matches the template name passed to preparePrint for the bill in main.
    d.rows = ReportResult(2002, d.title, columns);
    for (int i = 0; i < lines; ++i) {
        // appendRow returns the index of the new row, which the setters below address.
        const int r = d.rows.appendRow();
        d.rows.setText(r, 0, d.suggestedName);
        d.rows.setText(r, 1, QStringLiteral("晨光中性笔%1(标准装)").arg(i + 1));
        d.rows.setText(r, 2, QStringLiteral("支"));
        d.rows.setNumber(r, 3, 10 + i);
        d.rows.setNumber(r, 4, 2.5);
        // Amount is quantity times price. The first line (i = 0) gets 10 × 2.5 = 25.
        d.rows.setNumber(r, 5, (10 + i) * 2.5);
        // Every line carries the same total, as a document-wide figure would be repeated on each
        // line.
        d.rows.setNumber(r, 7, 1234.5);
        d.rows.setText(r, 8, QStringLiteral("王芳"));
        d.rows.setText(r, 9, QStringLiteral("天津华联超市"));
        d.rows.setText(r, 10, QStringLiteral("2026-01-01"));
    }
    return d;
}

// Rows shaped like 进销明细表 (3007): a date, a kind, a partner, goods, quantity, price and amount.
PrintData reportData(int rows)
{
    ReportResult r(3007, QStringLiteral("收支明细表"),
                   {{QStringLiteral("交易日期"), ColumnType::Date},
                    {QStringLiteral("单据类型"), ColumnType::Text},
                    {QStringLiteral("往来单位"), ColumnType::Text},
                    {QStringLiteral("品名"), ColumnType::Text},
                    {QStringLiteral("数量"), ColumnType::Number},
                    {QStringLiteral("单价"), ColumnType::Number},
                    {QStringLiteral("金额"), ColumnType::Number}});
    // Indices into the column list above: the quantity and amount columns get footer sums.
    r.footerSumColumns = {4, 6};
    for (int i = 0; i < rows; ++i) {
        const int row = r.appendRow();
        // Dates repeat every 180 days, so the rows cover half a year however many rows there are.
        r.setDate(row, 0, QDate(2026, 1, 1).addDays(i % 180));
        // A nonzero i % 3 picks the first kind, so rows 0, 3, 6 and so on get the second kind and
        // two of every three get the first.
        r.setText(row, 1, i % 3 ? QStringLiteral("销售出库单") : QStringLiteral("进货单"));
        r.setText(row, 2, QStringLiteral("客户%1号商店").arg(i % 57));
        r.setText(row, 3, QStringLiteral("晨光货品%1(标准装)").arg(i % 400));
        // Quantity cycles through 1 to 20. At i = 19 the amount is 20 × 3.75 = 75.
        r.setNumber(row, 4, 1 + i % 20);
        r.setNumber(row, 5, 3.75);
        r.setNumber(row, 6, (1 + i % 20) * 3.75);
    }
    return reportPrintData(r, QStringLiteral("开始日期：2026-01-01 结束日期：2026-06-30"));
}

} // namespace

int main(int argc, char **argv)
{
    // Without a display the offscreen platform lets QGuiApplication start, and it is needed for
    // fonts and painting. A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("runs"), QStringLiteral("measured runs"), QStringLiteral("n"), QStringLiteral("5")});
    parser.addOption({QStringLiteral("rows"), QStringLiteral("report rows"), QStringLiteral("n"), QStringLiteral("1000")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("folder for the PDF files"), QStringLiteral("dir"), QDir::tempPath()});
    parser.process(app);
    // toInt gives 0 for text that is not a number, so bad or zero input still means one run; rows
    // are clamped the same way.
    const int runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    const int rows = std::max(1, parser.value(QStringLiteral("rows")).toInt());
    const QString folder = parser.value(QStringLiteral("out"));
    const QString noAppDir = QStringLiteral("/nonexistent/"); // the defaults compiled into the program

    const PrintData bill = billData(7);
    const PrintData report = reportData(rows);
    // The lambdas overwrite these on every run, so the figures printed come from the last run.
    int billPages = 0, reportPages = 0;
    double first = 0;
    const QString billPdf = QDir(folder).filePath(QStringLiteral("bench-bill.pdf"));
    const double billMs = medianMs(
        runs,
        [&] {
            const LaidOutDocument doc = preparePrint(noAppDir, QStringLiteral("2002"), bill);
            billPages = int(doc.pages.size());
            // Every run overwrites the same file, so the size printed is that of the last run's
            // PDF.
            writePdf(doc, billPdf);
        },
        &first);
    out << QStringLiteral("bill (7 lines) to PDF: median %1 ms, first %2 ms, %3 page(s), %4 bytes\n")
               .arg(billMs, 0, 'f', 1)
               .arg(first, 0, 'f', 1)
               .arg(billPages)
               .arg(QFileInfo(billPdf).size());
    // Only layout is timed here, no PDF. Subtracting this median from the report-to-PDF median
    // gives an estimate of the time spent drawing and embedding fonts.
    const double layoutMs = medianMs(
        runs, [&] { reportPages = int(preparePrint(noAppDir, QStringLiteral("RPInOutDetails"), report).pages.size()); }, &first);
    out << QStringLiteral("report (%1 rows) laid out: median %2 ms, first %3 ms, %4 pages\n")
               .arg(rows)
               .arg(layoutMs, 0, 'f', 1)
               .arg(first, 0, 'f', 1)
               .arg(reportPages);
    const QString reportPdf = QDir(folder).filePath(QStringLiteral("bench-report.pdf"));
    const double reportMs = medianMs(
        runs, [&] { writePdf(preparePrint(noAppDir, QStringLiteral("RPInOutDetails"), report), reportPdf); }, &first);
    out << QStringLiteral("report (%1 rows) to PDF: median %2 ms, first %3 ms, %4 bytes\n")
               .arg(rows)
               .arg(reportMs, 0, 'f', 1)
               .arg(first, 0, 'f', 1)
               .arg(QFileInfo(reportPdf).size());
    // The stream buffers, so it is flushed before returning to get all figures out.
    out.flush();
    return 0;
}
