/*
 * Exports the payable detail report (code 3013) of the fixture's business data, narrowed by a
 * drill-down filter to one partner, as an xlsx workbook that is read back, as JSON and as CSV. The
 * workbook and the CSV hold only the visible columns plus the footer. The JSON holds all eight
 * columns and lists the hidden ones by index. Each test builds its own TestAccountSet and fixture,
 * so no state is carried between tests.
 */
#include "test_support.h"

#include "report_fixture.h"

#include "reports/report_output.h"
#include "reports/report_runner.h"

#include "../ui_reports/xlsx_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::reports;
using namespace velmora::test;

class TestExport : public QObject
{
    Q_OBJECT

    static ReportResult payableDetail(Database &db)
    {
        ReportConditions c;
        // The drill-down filter keeps only the rows of this one partner, so each test below sees
        // the same four movements.
        c.drillDownFilter = partnerDrillDownFilter(false, QStringLiteral("华丰公司"));
        return runReportQuery(db, 3013, c);
    }

private Q_SLOTS:
    // The command line's workbook holds what a fresh grid shows: the title line, the visible
    // columns only, figures as numbers, dates as dates, the footer with 合计 and its sums.
    void xlsxOfAResultHoldsTheVisibleGrid()
    {
        TestAccountSet set;
        ReportFixture(set.db()).business();
        const ReportResult r = payableDetail(set.db());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("应付.xlsx"));
        QString error;
        // writeGridXlsx returns false and fills error on failure. The third argument is joined to
        // the title, as the first expected line shows.
        QVERIFY2(writeGridXlsx(file, reportGridExport(r, r.title(), QStringLiteral("往来单位:华丰公司")), &error), qPrintable(error));

        const XlsxSheet sheet = readXlsx(file);
        // Dates come back as serial numbers: 45981 is the CSV's 2025-11-20. The footer sum is 500
        // + 700 - 200 - 500 = 500.
        QCOMPARE(sheet.lines(), (QStringList{"应付账款明细表  往来单位:华丰公司", "日期 | 活动类型 | 往来单位 | 债务金额 | 经手人 | 说明",
                                             "45981 | 期初债务 | 华丰公司 | 500 | 张三", "45996 | 进货 | 华丰公司 | 700 | 张三",
                                             "46001 | 进货退货 | 华丰公司 | -200 | 张三", "46006 | 支付货款 | 华丰公司 | -500 | 张三",
                                             "合计 |  |  | 500"}));
        // Row 0 is the title line and row 1 the headers, so row 3 is the second movement: its
        // amount and date are numeric cells, and its activity type is text.
        QVERIFY(sheet.rows.at(3).at(3).number);
        QVERIFY(sheet.rows.at(3).at(0).number); // a date cell
        QVERIFY(!sheet.rows.at(3).at(1).number);
    }

    void jsonHasEveryColumnTypedCells()
    {
        TestAccountSet set;
        ReportFixture(set.db()).business();
        const QJsonObject o = QJsonDocument::fromJson(reportJson(payableDetail(set.db()))).object();
        QCOMPARE(o.value(QStringLiteral("code")).toInt(), 3013);
        QCOMPARE(o.value(QStringLiteral("title")).toString(), QStringLiteral("应付账款明细表"));
        QCOMPARE(o.value(QStringLiteral("columns")).toArray().size(), 8);
        // The two hidden columns come first, so the first two values of each row belong to them.
        QCOMPARE(o.value(QStringLiteral("hidden")).toArray(), (QJsonArray{0, 1}));
        const QJsonArray first = o.value(QStringLiteral("rows")).toArray().at(0).toArray();
        // Figures are JSON numbers, dates are ISO strings, and an empty text cell is an empty
        // string.
        QCOMPARE(first, (QJsonArray{8004, QStringLiteral("QW1"), QStringLiteral("2025-11-20"), QStringLiteral("期初债务"),
                                    QStringLiteral("华丰公司"), 500, QStringLiteral("张三"), QStringLiteral("")}));
        // The footer is an object keyed by column title and holds only the summed column.
        QCOMPARE(o.value(QStringLiteral("footer")).toObject(), (QJsonObject{{QStringLiteral("债务金额"), 500}}));

        ReportConditions c;
        c.goods = QStringLiteral("苹果");
        const QJsonArray opening = QJsonDocument::fromJson(reportJson(runReportQuery(set.db(), 3012, c)))
                                       .object()
                                       .value(QStringLiteral("rows"))
                                       .toArray()
                                       .at(0)
                                       .toArray();
        // A NULL cell becomes JSON null, unlike the empty string the note column gives above.
        QCOMPARE(opening.at(2), QJsonValue(QJsonValue::Null)); // no partner on opening stock
    }

    void csvShowsTheVisibleGrid()
    {
        TestAccountSet set;
        ReportFixture(set.db()).business();
        // The CSV has no title line and writes dates in ISO form. Every line ends with CRLF and
        // keeps a separator for each empty cell, the footer included.
        QCOMPARE(QString::fromUtf8(reportCsv(payableDetail(set.db()))), QStringLiteral("日期,活动类型,往来单位,债务金额,经手人,说明\r\n"
                                                                                       "2025-11-20,期初债务,华丰公司,500,张三,\r\n"
                                                                                       "2025-12-05,进货,华丰公司,700,张三,\r\n"
                                                                                       "2025-12-10,进货退货,华丰公司,-200,张三,\r\n"
                                                                                       "2025-12-15,支付货款,华丰公司,-500,张三,\r\n"
                                                                                       "合计,,,500,,\r\n"));
    }
};

VELMORA_TEST(TestExport)
#include "tst_export.moc"
