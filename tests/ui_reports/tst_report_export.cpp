#include "report_window_helpers.h"
#include "xlsx_reader.h"

#include "app/message_box_dialog.h"
#include "documents/pick_list_widget.h"
#include "reports/list_condition_dialog.h"
#include "reports/report_export_widget.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>

using namespace velmora;
using namespace velmora::test;

using Arrange = std::function<void(TQueryFrm &)>;
Q_DECLARE_METATYPE(Arrange)

namespace {

// The width in pixels a spreadsheet program shows for a stored column width (characters of 7 pixels,
// padding included).
int pixelsOf(double width)
{
    return int(std::lround(width * 7));
}

} // namespace

// 导出 writes the grid the user sees: shown columns in their order and widths, rows in their shown
// order, titles, the footer and a title line with the caption and conditions.
class TestReportExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setToday(QDate(2026, 1, 31)); }
    void cleanup() { setToday(QDate()); }

    void exportAsShown_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<Arrange>("arrange");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("widenedColumn"); // shown position whose width was set to 150 pixels

        QTest::newRow("3004 moved, sorted and widened")
            << 3004 << Arrange([](TQueryFrm &f) {
                   static_cast<TConFrm *>(f.condition)->cb1->setEditText(QStringLiteral("苹果"));
                   f.TBSearch->trigger();
                   clickTitle(f.grid, 1);
                   clickTitle(f.grid, 1);
                   QHeaderView *h = f.grid->view()->horizontalHeader();
                   h->moveSection(h->visualIndex(1), 0);
                   // The last column takes the window's remaining width; one before it is widened.
                   h->resizeSection(2, 150);
               })
            << QStringList{"存货查询(按货品)  品名:苹果", "货位 | 品名 | 存货数量 | 存货金额", "西库 | 苹果 | 10 | 100",
                           "东库 | 苹果 | 45 | 400", " | 合计 | 55 | 500"}
            << 2;
        QTest::newRow("3007 leaves billtype and id out, dates as dates")
            << 3007 << Arrange([](TQueryFrm &f) {
                   f.TBSearch->trigger();
                   f.grid->view()->horizontalHeader()->resizeSection(5, 150);
               })
            << QStringList{"收支明细表",
                           "日期 | 活动类型 | 往来单位 | 收入金额 | 支出金额 | 经手人 | 说明",
                           "45996 | 进货 | 华丰公司 | 0 | 300 | 张三",
                           "46006 | 支付货款 | 华丰公司 | 0 | 500 | 张三",
                           "46009 | 销售 | 东方商场 | 200 | 0 | 赵明",
                           "46011 | 运费 | 华丰公司 | 0 | 80 | 张三",
                           "46027 | 销售退货 | 东方商场 | -75 | 0 | 张三",
                           "46030 | 进货 | 王'记商行 | 0 | 200 | 张三",
                           "46032 | 收入货款 | 东方商场 | 150 | 0 | 张三",
                           "46034 | 其他收入 | 李四超市 | 40 | 0 | 张三",
                           "46056 | 销售 | 东方商场 | 160 | 0 | 张三",
                           "46063 | 销售 | 李四超市 | 65 | 0 | 赵明",
                           "46067 | 房租 | 王'记商行 | 0 | 1000 | 张三",
                           "合计 |  |  | 540 | 2080"}
            << 3;
    }

    void exportAsShown()
    {
        QFETCH(int, code);
        QFETCH(Arrange, arrange);
        QFETCH(QStringList, expected);
        QFETCH(int, widenedColumn);

        ReportWindowSet data;
        QTemporaryDir dir;
        auto frm = openReport(code);
        arrange(*frm);
        const QString path = dir.filePath(QStringLiteral("out.xlsx"));
        QVERIFY(frm->exportTo(path));

        const XlsxSheet sheet = readXlsx(path);
        QCOMPARE(sheet.lines(), expected);
        // Figures and dates are numbers in the sheet, names are not.
        QVERIFY(sheet.rows[2][widenedColumn].number);
        QVERIFY(!sheet.rows[1][0].number);
        QCOMPARE(pixelsOf(sheet.widths.value(widenedColumn)), 150);
        QCOMPARE(int(sheet.widths.size()), expected[1].count(QStringLiteral(" | ")) + 1);
    }

    void exportNeedsAResult()
    {
        ReportWindowSet data;
        MessageBoxAnswerer answers;
        auto frm = openReport(3001);
        frm->TBExport->trigger();
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("没有数据，不能导出！")});
    }

    // The file dialog starts in the last export's folder (the documents folder at first) with the
    // report's title and the date; after writing, a message says where the file went.
    void exportSaysWhereAndRemembersTheFolder()
    {
        ReportWindowSet data;
        MessageBoxAnswerer answers;
        QTemporaryDir dir;
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(suggestedExportPath(QStringLiteral("存货查询(按货名)")),
                 QDir(documents.isEmpty() ? QDir::homePath() : documents).filePath(QStringLiteral("存货查询(按货名)_2026-01-31.xlsx")));
        auto frm = openReport(3001);
        frm->TBSearch->trigger();
        const QString path = dir.filePath(QStringLiteral("应付.xlsx"));
        QVERIFY(finishExport(path, frm->grid->exportView(frm->windowTitle(), QString())));
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(answers.calls().size(), 1);
        QCOMPARE(answers.calls().at(0).service, MessageCall::InformActionBox);
        QCOMPARE(answers.lastText(), QStringLiteral("导出成功，文件已保存到：\n") + QDir::toNativeSeparators(path));
        QCOMPARE(suggestedExportPath(QStringLiteral("应付账款汇总表")), dir.filePath(QStringLiteral("应付账款汇总表_2026-01-31.xlsx")));
        QCOMPARE(suggestedExportPath(QStringLiteral("a/b:c")), dir.filePath(QStringLiteral("a_b_c_2026-01-31.xlsx")));
    }

    void exportToAnUnwritablePlaceSaysSo()
    {
        ReportWindowSet data;
        MessageBoxAnswerer answers;
        auto frm = openReport(3001);
        frm->TBSearch->trigger();
        QVERIFY(!frm->exportTo(QStringLiteral("/nonexistent-folder/out.xlsx")));
        QCOMPARE(answers.calls().size(), 1);
        QVERIFY(answers.lastText().startsWith(QStringLiteral("导出失败：")));
    }
};

VELMORA_TEST(TestReportExport)
#include "tst_report_export.moc"
