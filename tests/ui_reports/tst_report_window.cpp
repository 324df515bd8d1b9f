/*
 * Drives the report query window the way a user does: what each report shows after 查找, the tool
 * bar keys, figure formatting and column fitting, the summary hint, red-on-yellow negative cells,
 * column widths kept in grid.ini, 重置, a report run at once from a drill-down filter, and a query
 * the database refuses. Each test opens a report by function code through openReport on a fresh
 * ReportWindowSet, with today pinned to 2026-01-31 by init and cleared by cleanup. As the expected
 * lists show, gridLines gives the titles, one line per row and a footer line marked "footer: ",
 * with the cells joined by " | ".
 */
#include "report_window_helpers.h"

#include <QFontMetrics>

#include "app/ini_file.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "documents/pick_list_widget.h"
#include "reports/full_condition_dialog.h"
#include "reports/info_strip_dialog.h"
#include "reports/list_condition_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <functional>

using namespace velmora;
using namespace velmora::test;

using Setup = std::function<void(TQueryFrm &)>;
// Registers the Setup function type so it can be a QTest data column.
Q_DECLARE_METATYPE(Setup)

namespace {

// Sets the combo box's edit text, as typing would, without picking any item from its list.
void typeInto(QComboBox *box, const QString &text)
{
    box->setEditText(text);
}

} // namespace

// The report window driven as a user drives it: conditions, 查找, titles, footers, layouts, reset.
class TestReportWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setToday(QDate(2026, 1, 31)); }
    void cleanup() { setToday(QDate()); }

    void search_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<int>("panelHeight");
        QTest::addColumn<QString>("panelCaption");
        // titleClicks are model columns whose titles are clicked in order after the search;
        // panelCaption is empty when the caption is hidden.
        QTest::addColumn<QList<int>>("titleClicks");
        QTest::addColumn<QStringList>("expected");

        // No setup: the search runs with the conditions as opened.
        const Setup none = [](TQueryFrm &) {};
        // One click on column 0 sorts the partners ascending; the next row shows that a second
        // click reverses the order.
        QTest::newRow("3001 sorted by partner")
            << 3001 << none << 63 << QStringLiteral("应付账款汇总表") << QList<int>{0}
            << QStringList{"往来单位 | 债务金额", "华丰公司 | 500", "王'记商行 | 0", "footer: 合计 | 500"};
        QTest::newRow("3001 second click sorts descending")
            << 3001 << none << 63 << QStringLiteral("应付账款汇总表") << QList<int>{0, 0}
            << QStringList{"往来单位 | 债务金额", "王'记商行 | 0", "华丰公司 | 500", "footer: 合计 | 500"};
        // Only 苹果: the click on column 1 puts 东库 before 西库, and the footer adds 45 + 10 = 55 and
        // 400 + 100 = 500.
        QTest::newRow("3004 one goods, by warehouse")
            << 3004 << Setup([](TQueryFrm &f) { typeInto(static_cast<TConFrm *>(f.condition)->cb1, QStringLiteral("苹果")); }) << 50
            << QString() << QList<int>{1}
            << QStringList{"品名 | 货位 | 存货数量 | 存货金额", "苹果 | 东库 | 45 | 400", "苹果 | 西库 | 10 | 100",
                           "footer: 合计 |  | 55 | 500"};
        // No row matches, yet the footer still shows totals of 0.
        QTest::newRow("3016 a category nobody has")
            << 3016 << Setup([](TQueryFrm &f) { typeInto(static_cast<TConFrm *>(f.condition)->cb1, QStringLiteral("蔬菜")); }) << 50
            << QString() << QList<int>{} << QStringList{"商品类别 | 品名 | 货位 | 存货数量 | 存货金额", "footer: 合计 |  |  | 0 | 0"};
        // Rows in date order; income totals 200 + 150 + 40 + 160 + 65 − 75 = 540 and expenses 300
        // + 500 + 80 + 200 + 1000 = 2080, cells grouping thousands while the footer doesn't.
        QTest::newRow("3007 hides billtype and id, 合计 under the date")
            << 3007 << none << 63 << QStringLiteral("收支明细表") << QList<int>{2}
            << QStringList{"日期 | 活动类型 | 往来单位 | 收入金额 | 支出金额 | 经手人 | 说明",
                           "2025-12-05 | 进货 | 华丰公司 | 0 | 300 | 张三 | ",
                           "2025-12-15 | 支付货款 | 华丰公司 | 0 | 500 | 张三 | ",
                           "2025-12-18 | 销售 | 东方商场 | 200 | 0 | 赵明 | ",
                           "2025-12-20 | 运费 | 华丰公司 | 0 | 80 | 张三 | ",
                           "2026-01-05 | 销售退货 | 东方商场 | -75 | 0 | 张三 | ",
                           "2026-01-08 | 进货 | 王'记商行 | 0 | 200 | 张三 | ",
                           "2026-01-10 | 收入货款 | 东方商场 | 150 | 0 | 张三 | ",
                           "2026-01-12 | 其他收入 | 李四超市 | 40 | 0 | 张三 | ",
                           "2026-02-03 | 销售 | 东方商场 | 160 | 0 | 张三 | ",
                           "2026-02-10 | 销售 | 李四超市 | 65 | 0 | 赵明 | ",
                           "2026-02-14 | 房租 | 王'记商行 | 0 | 1,000 | 张三 | ",
                           "footer: 合计 |  |  | 540 | 2080 |  | "};
        // One row per month, the net being income minus expense, e.g. 200 − 880 = −680 for
        // 2025-12; the expense total of 2180 includes 2025-11's 100, a month the 3007 list leaves
        // out.
        QTest::newRow("3008 months, caption without hint") << 3008 << none << 33 << QStringLiteral("月份收支汇总表") << QList<int>{}
                                                           << QStringList{"月份 | 收入金额 | 支出金额 | 收支净额",
                                                                          "2025-11 | 0 | 100 | -100",
                                                                          "2025-12 | 200 | 880 | -680",
                                                                          "2026-1 | 115 | 200 | -85",
                                                                          "2026-2 | 225 | 1,000 | -775",
                                                                          "footer: 合计 | 540 | 2180 | -1640"};
    }

    // A report opened from the menu is empty until 查找; then it shows the rows, titles and footer.
    void search()
    {
        QFETCH(int, code);
        QFETCH(Setup, setup);
        QFETCH(int, panelHeight);
        QFETCH(QString, panelCaption);
        QFETCH(QList<int>, titleClicks);
        QFETCH(QStringList, expected);

        ReportWindowSet data;
        auto frm = openReport(code);
        // The window title is the caption registered for the code.
        QCOMPARE(frm->windowTitle(), reportsTitle(code));
        QCOMPARE(frm->PNSearch->height(), panelHeight);
        QCOMPARE(frm->PNSearchCaption->isVisible() ? frm->PNSearchCaption->text() : QString(), panelCaption);
        // After opening, the model has neither rows nor columns: no query runs until 查找.
        QCOMPARE(frm->grid->view()->model()->rowCount(), 0);
        QCOMPARE(frm->grid->view()->model()->columnCount(), 0);

        setup(*frm);
        frm->TBSearch->trigger();
        for (int column : titleClicks)
            clickTitle(frm->grid, column);
        QCOMPARE(gridLines(frm->grid), expected);
    }

    // The tool bar's keys: F3 and Ctrl+F search, Ctrl+E exports, Alt+Q closes; the tool tips name them.
    void toolBarKeys()
    {
        ReportWindowSet data;
        MessageBoxAnswerer answers;
        auto frm = openReport(3001);
        QVERIFY(QTest::qWaitForWindowActive(frm.get()));
        // Ctrl+E before any search is refused with the export message.
        QTest::keyClick(frm.get(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("没有数据，不能导出！")});
        QTest::keyClick(frm.get(), Qt::Key_F3);
        QCOMPARE(frm->grid->view()->model()->rowCount(), 2);
        // showResult(nullptr) drops the shown result, so the two rows after Ctrl+F come from a new
        // search.
        frm->grid->showResult(nullptr);
        QTest::keyClick(frm.get(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(frm->grid->view()->model()->rowCount(), 2);
        QCOMPARE(frm->TBSearch->toolTip(), QStringLiteral("查找 (F3，Ctrl+F)"));
        QCOMPARE(frm->TBExport->toolTip(), QStringLiteral("导出 (Ctrl+E)"));
        QCOMPARE(frm->TBQuit->toolTip(), QStringLiteral("退出 (Alt+Q，Esc)"));
        // Alt+Q closes the window, leaving it hidden.
        QTest::keyClick(frm.get(), Qt::Key_Q, Qt::AltModifier);
        QVERIFY(!frm->isVisible());
    }

    // Figures show thousands separators, right-aligned; the first open fits every column to its
    // title and cells, and the last column takes the rest of the width.
    void figuresAreGroupedAndColumnsFit()
    {
        ReportWindowSet data;
        auto frm = openReport(3007);
        // A fixed window size, so the last column's stretch to the viewport can be compared.
        frm->resize(1200, 600);
        frm->TBSearch->trigger();
        const QTableView *view = frm->grid->view();
        const QAbstractItemModel *m = view->model();
        int row = -1;
        // Model column 3 is searched for 房租 and the expense read from model column 6; these
        // indexes count the hidden columns too.
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 3).data().toString() == QStringLiteral("房租"))
                row = r;
        QVERIFY(row >= 0);
        const QModelIndex expense = m->index(row, 6);
        // The 1000 of rent is shown as 1,000 and aligned right.
        QCOMPARE(expense.data().toString(), QStringLiteral("1,000"));
        QCOMPARE(expense.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
        const QFontMetrics fm(view->font());
        QHeaderView *header = view->horizontalHeader();
        // Hidden sections are skipped; every shown column must be at least as wide as its title
        // and as each cell's text in the view's font.
        for (int c = 0; c < m->columnCount(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            QVERIFY2(header->sectionSize(c) >= fm.horizontalAdvance(m->headerData(c, Qt::Horizontal).toString()),
                     qPrintable(m->headerData(c, Qt::Horizontal).toString()));
            for (int r = 0; r < m->rowCount(); ++r)
                QVERIFY(header->sectionSize(c) >= fm.horizontalAdvance(m->index(r, c).data().toString()));
        }
        QVERIFY(header->stretchLastSection());
        // The header's total length equals the viewport width, so the last section filled the
        // remaining width.
        QCOMPARE(header->length(), view->viewport()->width());
    }

    void hintOfSummaries_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("hint");
        QTest::newRow("3001 has the hint") << 3001 << true;
        QTest::newRow("3003 has the hint") << 3003 << true;
        QTest::newRow("3017 has none") << 3017 << false;
        // 3004 shows a condition window in the panel in place of the hint.
        QTest::newRow("3004 condition window instead") << 3004 << false;
    }

    void hintOfSummaries()
    {
        QFETCH(int, code);
        QFETCH(bool, hint);
        ReportWindowSet data;
        auto frm = openReport(code);
        QCOMPARE(frm->Label1->isVisible(), hint);
        if (hint)
            QCOMPARE(frm->Label1->text(), QStringLiteral("(双击显示明细)"));
    }

    // 3019 and 3020 draw negative amounts owed and settled red on yellow, nothing else.
    void negativeCellsOfStatements_data()
    {
        // Each alarm is the text of model column 1 of the row, a colon and the index of the red
        // column.
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("alarms");
        // January: the sales return of 5 apples refunded 75 to 东方商场 is the first day's two rows, the
        // goods line before the money row.
        QTest::newRow("3019 return line and refund") << 3019 << QStringList{"退货:5", "销售退款:6"};
        QTest::newRow("3020 nothing negative") << 3020 << QStringList{};
    }

    void negativeCellsOfStatements()
    {
        QFETCH(int, code);
        QFETCH(QStringList, alarms);
        ReportWindowSet data;
        auto frm = openReport(code);
        frm->TBSearch->trigger();
        const QAbstractItemModel *m = frm->grid->view()->model();
        QVERIFY(m->rowCount() > 0);
        QStringList found;
        for (int r = 0; r < m->rowCount(); ++r) {
            for (int c = 0; c < m->columnCount(); ++c) {
                const QModelIndex i = m->index(r, c);
                // Every red background must carry a yellow foreground; cells are visited row by
                // row, then column by column, which gives the order of the list.
                if (i.data(Qt::BackgroundRole).value<QColor>() == QColor(Qt::red)) {
                    QCOMPARE(i.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::yellow));
                    found << m->index(r, 1).data().toString() + QLatin1Char(':') + QString::number(c);
                }
            }
        }
        QCOMPARE(found, alarms);
    }

    // Column widths live in grid.ini under code × 10 + 8; a grid never filled writes nothing.
    void layoutKeptInGridIni()
    {
        ReportWindowSet data;
        const QString ini = session().gridIniPath();
        // Opened and dropped at once with no search, so no grid.ini is written.
        openReport(3003).reset();
        QVERIFY(!QFile::exists(ini));

        {
            auto frm = openReport(3003);
            frm->TBSearch->trigger();
            frm->grid->view()->horizontalHeader()->resizeSection(1, 157);
        }
        // Section 30038 is 3003 × 10 + 8, and key 1 is the resized column, stored as 157.
        QCOMPARE(IniFile(ini).value(QStringLiteral("30038"), QStringLiteral("1")), QStringLiteral("157"));

        auto frm = openReport(3003);
        frm->TBSearch->trigger();
        QCOMPARE(frm->grid->view()->horizontalHeader()->sectionSize(1), 157);
        // 3003 keeps one width per column, three in all.
        QCOMPARE(frm->grid->columnWidths().size(), 3);
    }

    // 重置 empties the pick lists and leaves the dates and the shown result alone.
    void resetKeepsDatesAndResult()
    {
        ReportWindowSet data;
        auto frm = openReport(3021);
        auto *c = static_cast<TConFFrm *>(frm->condition);
        // 3021 has the full condition form, 100 high, with dates from the first of the month to
        // today.
        QCOMPARE(frm->PNSearch->height(), 100);
        QCOMPARE(c->Panel1->text(), QStringLiteral("货品进销明细表"));
        QCOMPARE(c->dtfrom->date(), QDate(2026, 1, 1));
        QCOMPARE(c->dtto->date(), QDate(2026, 1, 31));
        c->dtfrom->setDate(QDate(2025, 11, 1));
        c->dtto->setDate(QDate(2026, 12, 31));
        c->cb2->setText(QStringLiteral("销售"));
        typeInto(c->cb5, QStringLiteral("西库"));
        frm->TBSearch->trigger();
        // Sales lines from 西库: 大米 10 and 20, 香蕉 8 and 10, 苹果 10.
        QCOMPARE(frm->grid->view()->model()->rowCount(), 5);
        // The sales quantities from 西库 add up to 10 + 20 + 8 + 10 + 10 = 58.
        QCOMPARE(frm->grid->footerText(5), QStringLiteral("58"));
        QCOMPARE(frm->grid->footerText(6), QStringLiteral("312"));

        frm->TBReset->trigger();
        QCOMPARE(c->cb2->currentText(), QString());
        QCOMPARE(c->cb5->currentText(), QString());
        // Reset empties the chosen text and keeps the list's items.
        QCOMPARE(c->cb2->itemNames(), (QStringList{"进货", "进货退回", "销售", "销售退回"}));
        QCOMPARE(c->dtfrom->date(), QDate(2025, 11, 1));
        QCOMPARE(c->dtto->date(), QDate(2026, 12, 31));
        // The result of the earlier search is still shown.
        QCOMPARE(frm->grid->view()->model()->rowCount(), 5);

        // Searching again reads the emptied boxes: every line of the period.
        frm->TBSearch->trigger();
        QCOMPARE(frm->grid->view()->model()->rowCount(), 14);
    }

    // 存货明细表 opened with a goods name in DrillDownFilter runs at once and fills its strip.
    void stockDetailRunsAtOnce()
    {
        ReportWindowSet data;
        // Set before opening, so the window reads it while it is built.
        session().DrillDownFilter = QStringLiteral("苹果");
        auto frm = openReport(3012);
        auto *strip = static_cast<TconEFrm *>(frm->condition);
        QCOMPARE(strip->Panel1->text(), QStringLiteral("存货明细表"));
        // The rows are shown without 查找; the strip's 55 and 500 match the 苹果 totals of the 3004
        // search.
        QCOMPARE(frm->grid->view()->model()->rowCount(), 6);
        QCOMPARE(strip->lb1->text(), QStringLiteral("苹果"));
        QCOMPARE(strip->lb2->text(), QStringLiteral("55"));
        QCOMPARE(strip->lb3->text(), QStringLiteral("500"));
    }

    // A query the database refuses leaves an empty grid and a usable window.
    void refusedQueryLeavesEmptyGrid()
    {
        ReportWindowSet data;
        MessageBoxAnswerer answers;
        auto frm = openReport(3001);
        // Dropping the table makes the report's query fail.
        data.set.db().exec(QStringLiteral("drop table t_balance"));
        QVERIFY(!frm->RunReport());
        QCOMPARE(answers.calls().size(), 1);
        // One message of the Stop kind; the grid stays empty and the window stays open.
        QCOMPARE(answers.calls().constFirst().kind, MessageKind::Stop);
        QCOMPARE(frm->grid->view()->model()->rowCount(), 0);
        QVERIFY(frm->isVisible());
    }

private:
    // The caption registered for the code, looked up in FunctionRegistry.
    static QString reportsTitle(int code) { return FunctionRegistry::find(code)->caption; }
};

VELMORA_TEST(TestReportWindow)
#include "tst_report_window.moc"
