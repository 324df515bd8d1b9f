/*
 * Tests the ledger windows, the performance statement and the chart windows by reading their
 * widgets directly. openLedger maps a function code to its ledger window class, and
 * stringGridLines and the two seriesText overloads flatten grids and chart series into strings
 * that are compared with expected lists. Each slot first builds a ReportWindowSet, calls
 * SelectFunction and then shows the window, while init pins today at 2026-01-31 so the default
 * periods are fixed. Ledgers are also exported to xlsx and read back with readXlsx.
 */
#include "report_window_helpers.h"
#include "xlsx_reader.h"

#include "app/message_box_dialog.h"
#include "documents/pick_list_widget.h"
#include "reports/chart_form.h"
#include "reports/deal_in_form.h"
#include "reports/ledger_form.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// SelectFunction runs before the window is built, in the same order openReport uses; 3025 and any
// unlisted code fall to TRecBalanceAmountFrm.
std::unique_ptr<TLedgerFrm> openLedger(int code)
{
    SelectFunction(code);
    std::unique_ptr<TLedgerFrm> frm;
    switch (code) {
    case 3022: frm = std::make_unique<TPayBalanceFrm>(); break;
    case 3023: frm = std::make_unique<TRecBalanceFrm>(); break;
    case 3024: frm = std::make_unique<TPayBalanceAmountFrm>(); break;
    default: frm = std::make_unique<TRecBalanceAmountFrm>(); break;
    }
    frm->show();
    return frm;
}

// The data rows of a string grid (column 0 is the fixed column), cells joined by " | ".
QStringList stringGridLines(const QTableWidget *grid)
{
    // Column 0 is skipped and a missing item gives an empty cell, so blank cells show as adjacent
    // separators, as in " | 期初数 |  |  | ...".
    QStringList lines;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < grid->columnCount(); ++c)
            cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        lines << cells.join(QStringLiteral(" | "));
    }
    return lines;
}

// Produces the label, the colour as lowercase #rrggbb, and the values joined by commas, e.g. "现金收入
// #008000 0,200,115,225".
QString seriesText(QBarSet *set)
{
    QStringList values;
    for (int i = 0; i < set->count(); ++i)
        values << QString::number(set->at(i));
    return set->label() + QLatin1Char(' ') + set->color().name() + QLatin1Char(' ') + values.join(QLatin1Char(','));
}

// Each point becomes x:y, with x being the index of its month on the category axis, e.g. "李四超市
// 1:52,2:65" has no point at index 0.
QString seriesText(const QLineSeries *line)
{
    QStringList points;
    const auto pts = line->points();
    for (const QPointF &p : pts)
        points << QStringLiteral("%1:%2").arg(p.x()).arg(p.y());
    return line->name() + QLatin1Char(' ') + points.join(QLatin1Char(','));
}

} // namespace

// The ledger windows, the performance statement and the charts, read as a user reads them.
class TestLedgerStatementChart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setToday(QDate(2026, 1, 31)); }
    void cleanup() { setToday(QDate()); }

    void ledger_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QStringList>("expected");

        // Opening debt 500, purchase 1000 paid 300 at once, a return of 200 and a payment of 500.
        QTest::newRow("3022 running balance of one supplier")
            << 3022 << QDate(2025, 12, 1) << QDate(2025, 12, 31) << QStringLiteral("华丰公司")
            << QStringList{" | 期初数 |  |  |  | 0 | 0 | 500 |  | ",
                           "2025-12-05 | 进货 | 苹果 | 100 | 10 | 1000 | 0 | 1500 | 华丰公司 | RU1",
                           "2025-12-05 | 现款交易 |  | 0 | 0 | 0 | 300 | 1200 | 华丰公司 | RU1",
                           "2025-12-10 | 退货 | 苹果 | -20 | 10 | -200 | 0 | 1000 | 华丰公司 | RT1",
                           "2025-12-15 | 付款 |  | 0 | 0 | 0 | 500 | 500 | 华丰公司 | PV1"};
        // With no earlier movements, the 期初数 row's balance cell is blank rather than 0, unlike the
        // 500 in the 3022 row.
        QTest::newRow("3023 customer without earlier movements starts empty")
            << 3023 << QDate(2026, 1, 1) << QDate(2026, 1, 31) << QStringLiteral("李四超市")
            << QStringList{" | 期初数 |  |  |  | 0 | 0 |  |  | ", "2026-01-15 | 销售 | 香蕉 | 8 | 6.5 | 52 | 0 | 52 | 李四超市 | SU2"};
        // Each 合计 cell sums its column over both suppliers: 0+50=50, 500+0=500, 0+200=200,
        // 0+200=200, 500+0=500.
        QTest::newRow("3024 every supplier and the 合计 row")
            << 3024 << QDate(2026, 1, 1) << QDate(2026, 1, 31) << QString()
            << QStringList{"华丰公司 | 0 | 500 | 0 | 0 | 500", "王'记商行 | 50 | 0 | 200 | 200 | 0", "合计 | 50 | 500 | 200 | 200 | 500"};
        // Even a period without movements yields the single 合计 row of zeros.
        QTest::newRow("3025 a period without movements shows only 合计")
            << 3025 << QDate(2020, 1, 1) << QDate(2020, 1, 31) << QString() << QStringList{"合计 | 0 | 0 | 0 | 0 | 0"};
    }

    void ledger()
    {
        QFETCH(int, code);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, partner);
        QFETCH(QStringList, expected);

        ReportWindowSet data;
        auto frm = openLedger(code);
        // The defaults run from the first of the pinned month to the pinned today.
        QCOMPARE(frm->dtfrom->date(), QDate(2026, 1, 1));
        QCOMPARE(frm->dtto->date(), QDate(2026, 1, 31));
        frm->dtfrom->setDate(from);
        frm->dtto->setDate(to);
        // The summary rows pass an empty partner, which leaves the partner unset.
        frm->cbCust->setEditText(partner);
        QVERIFY(frm->search());
        QCOMPARE(stringGridLines(frm->Grid), expected);
    }

    // A detail ledger needs a partner: the message and nothing else; 重置 empties the partner only.
    void detailLedgerNeedsPartnerAndResetKeepsDates()
    {
        ReportWindowSet data;
        MessageBoxAnswerer answers;
        auto frm = openLedger(3022);
        // Only the two suppliers are offered for 3022.
        QCOMPARE(frm->cbCust->itemNames(), (QStringList{"华丰公司", "王'记商行"}));
        frm->dtfrom->setDate(QDate(2025, 12, 1));
        frm->cbCust->setEditText(QStringLiteral("华丰公司"));
        frm->TBSearch->trigger();
        const QStringList shown = stringGridLines(frm->Grid);
        // The five lines match the 3022 data row: the opening line plus four movements.
        QCOMPARE(shown.size(), 5);

        frm->TBReset->trigger();
        QCOMPARE(frm->cbCust->currentText(), QString());
        QCOMPARE(frm->dtfrom->date(), QDate(2025, 12, 1));
        frm->TBSearch->trigger();
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("请选择供应商！")});
        // The refused search shows only the message and leaves the five earlier lines in the grid.
        QCOMPARE(stringGridLines(frm->Grid), shown);
    }

    // The summary ledger exported as shown, 合计 row included, with the period as the title line.
    void ledgerExport()
    {
        ReportWindowSet data;
        QTemporaryDir dir;
        auto frm = openLedger(3024);
        QVERIFY(frm->search());
        const QString path = dir.filePath(QStringLiteral("ledger.xlsx"));
        QVERIFY(frm->exportTo(path));
        // The title line carries the default period and an empty 供应商 value because no partner was
        // set, followed by the header row and the same rows as the grid, including 合计.
        QCOMPARE(readXlsx(path).lines(),
                 (QStringList{"应付账款总帐  开始日期：2026-01-01 结束日期：2026-01-31 供应商：",
                              "往来单位 | 数量 | 期初余额 | 本期货款 | 本期付款 | 期末结余", "华丰公司 | 0 | 500 | 0 | 0 | 500",
                              "王'记商行 | 50 | 0 | 200 | 200 | 0", "合计 | 50 | 500 | 200 | 200 | 500"}));
    }

    // January beside December of the year before; the four total lines drawn bold blue.
    void performanceStatement()
    {
        ReportWindowSet data;
        SelectFunction(3015);
        TDealInFrm frm;
        frm.show();
        // The first figure column holds January and the second holds December 2025. The totals
        // follow from the lines above them: 现金收入 is 0+150+40+0=190, 现金支出 is 200+0+0+0+75=275, 净收入
        // is 190-275=-85, and 净债权 is -113-0=-113.
        QCOMPARE(stringGridLines(frm.Grid),
                 (QStringList{"销售 | 0 | 200", "收入货款 | 150 | 0", "其他收入 | 40 | 0", "进货退货 | 0 | 0", "现金收入 | 190 | 200",
                              "进货 | 200 | 300", "支付货款 | 0 | 500", "运费 | 0 | 80", "房租 | 0 | 0", "销售退货 | 75 | 0",
                              "现金支出 | 275 | 880", "净收入 | -85 | -680", "增加债权 | -113 | 460", "增加债务 | 0 | 120",
                              "净债权 | -113 | 340", "库存盘盈 | 0 | 0", "库存盘亏 | 0 | 0"}));
        QStringList drawnAsTotals;
        for (int r = 0; r < frm.Grid->rowCount(); ++r) {
            // Only column 2 is checked for bold and blue, and the name is read from column 1.
            const QTableWidgetItem *figure = frm.Grid->item(r, 2);
            if (figure->font().bold() && figure->foreground().color() == QColor(Qt::blue))
                drawnAsTotals << frm.Grid->item(r, 1)->text();
        }
        QCOMPARE(drawnAsTotals, (QStringList{"现金收入", "现金支出", "净收入", "净债权"}));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("statement.xlsx"));
        QVERIFY(frm.exportTo(path));
        const XlsxSheet sheet = readXlsx(path);
        QCOMPARE(sheet.lines().mid(0, 3), (QStringList{"经营业绩表", "条目 | 本月经营业绩 | 上月经营业绩", "销售 | 0 | 200"}));
        // 19 rows are the title line, the header and the 17 data rows.
        QCOMPARE(sheet.rows.size(), 19); // with the two stock-count lines
    }

    void barCharts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("months");
        QTest::addColumn<QStringList>("series");
        QTest::newRow("4001 cash received green, paid red")
            << 4001 << QStringLiteral("月份现金收支图") << QStringList{"2025年11月", "2025年12月", "2026年1月", "2026年2月"}
            << QStringList{"现金收入 #008000 0,200,115,225", "现金支出 #ff0000 100,880,200,1000"};
        // Only the two months that have such expenses become categories.
        QTest::newRow("4004 expenses other than payments for goods")
            << 4004 << QStringLiteral("费用趋势图") << QStringList{"2025年12月", "2026年2月"} << QStringList{"费用支出 #008000 80,1000"};
    }

    void barCharts()
    {
        QFETCH(int, code);
        QFETCH(QString, title);
        QFETCH(QStringList, months);
        QFETCH(QStringList, series);
        ReportWindowSet data;
        SelectFunction(code);
        TChartFrm frm;
        frm.show();
        QCOMPARE(frm.windowTitle(), title);
        QCOMPARE(frm.pnTitle->text(), title);
        QVERIFY(frm.chart()->legend()->isVisible());
        const auto all = frm.chart()->series();
        // A bar chart holds all of its sets in one QBarSeries.
        QCOMPARE(all.size(), 1);
        auto *bars = qobject_cast<QBarSeries *>(all.constFirst());
        QVERIFY(bars);
        QVERIFY(bars->isLabelsVisible());
        QStringList found;
        const auto sets = bars->barSets();
        for (QBarSet *set : sets)
            found << seriesText(set);
        QCOMPARE(found, series);
        // The first horizontal axis carries the month names.
        auto *axis = qobject_cast<QBarCategoryAxis *>(frm.chart()->axes(Qt::Horizontal).constFirst());
        QCOMPARE(axis->categories(), months);
    }

    // One line per customer with sales in more than one month, every point at its month.
    void customerLinesShareMonths()
    {
        ReportWindowSet data;
        SelectFunction(4003);
        TChartFrm frm;
        frm.show();
        QStringList found;
        const auto all = frm.chart()->series();
        for (QAbstractSeries *s : all) {
            auto *line = qobject_cast<QLineSeries *>(s);
            // Every series of the customer chart must be a line series.
            QVERIFY(line);
            QVERIFY(line->pointLabelsVisible());
            found << seriesText(line);
        }
        QCOMPARE(found, (QStringList{"东方商场 0:460,1:-75,2:160", "李四超市 1:52,2:65"}));
        auto *axis = qobject_cast<QBarCategoryAxis *>(frm.chart()->axes(Qt::Horizontal).constFirst());
        // These categories use the "2025-12" form, not the "2025年11月" form of the bar charts.
        QCOMPARE(axis->categories(), (QStringList{"2025-12", "2026-1", "2026-2"}));
    }
};

VELMORA_TEST(TestLedgerStatementChart)
#include "tst_ledger_statement_chart.moc"
