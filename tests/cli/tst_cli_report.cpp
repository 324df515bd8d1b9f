/*
 * Runs the report command of the command-line tool through ReportTool against a fixture account
 * set and checks what it prints. everyCodeInEveryFormat walks a list of report codes and asks each
 * for JSON, CSV and an xlsx file, checking only the shape of each answer. output compares the
 * whole output byte for byte for a few chosen invocations. refusals checks that bad invocations
 * end with exit code 2, a message on standard error and nothing on standard output. Each slot
 * builds its own ReportTool, so no state passes from one test to the next.
 */
#include "test_support.h"

#include "../reports/report_fixture.h"
#include "../ui_reports/xlsx_reader.h"
#include "report_tool.h"

#include "data/server_admin.h"
#include "reports/report_catalogue.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Collects the codes to try as strings: first those reports::tabularReportCodes returns, then a
// fixed list of further codes, in that order. A code in both lists would appear twice and be run
// twice.
QStringList everyCode()
{
    QStringList codes;
    for (int code : reports::tabularReportCodes())
        codes << QString::number(code);
    // Codes starting with 4 are checked below for a series member instead of rows.
    for (int code : {3015, 3022, 3023, 3024, 3025, 4001, 4002, 4003, 4004})
        codes << QString::number(code);
    return codes;
}

} // namespace

class TestCliReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every code of the catalogue answers in the three formats.
    void everyCodeInEveryFormat()
    {
        // One tool serves the whole loop, and each xlsx file is named after its code through
        // tool.path, so files from different codes do not overwrite each other.
        ReportTool tool;
        for (const QString &code : everyCode()) {
            // --from is set for every code, so each report covers the same starting date.
            QStringList args{QStringLiteral("report"), code, QStringLiteral("--from"), QStringLiteral("2025-11-01")};
            // 3022 is refused without a partner, as the refusals test shows, so it and 3023 each
            // get a partner.
            if (code == QLatin1String("3022") || code == QLatin1String("3023"))
                args << QStringLiteral("--partner")
                     << (code == QLatin1String("3022") ? QStringLiteral("华丰公司") : QStringLiteral("东方商场"));

            // Each format is a separate run over the same arguments; only --format and, for xlsx,
            // --out differ.
            const ToolRun json = tool.run(args + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
            QVERIFY2(json.exitCode == 0, qPrintable(code + QLatin1Char(' ') + json.err));
            // Malformed output gives an empty object here, so the code comparison below fails
            // instead of crashing.
            const QJsonObject o = QJsonDocument::fromJson(json.out.toUtf8()).object();
            QCOMPARE(o.value(QStringLiteral("code")).toInt(), code.toInt());
            // Codes starting with 4 answer with a series array and the others with rows, as the
            // 4003 example in output_data shows.
            QVERIFY2(o.contains(code.startsWith(QLatin1Char('4')) ? QStringLiteral("series") : QStringLiteral("rows")), qPrintable(code));

            const ToolRun csv = tool.run(args + QStringList{QStringLiteral("--format"), QStringLiteral("csv")});
            // CSV is checked only for success and non-empty output; its exact shape is pinned down
            // in output_data.
            QVERIFY2(csv.exitCode == 0 && !csv.out.isEmpty(), qPrintable(code + QLatin1Char(' ') + csv.err));

            const QString file = tool.path(code + QStringLiteral(".xlsx"));
            const ToolRun xlsx =
                tool.run(args + QStringList{QStringLiteral("--format"), QStringLiteral("xlsx"), QStringLiteral("--out"), file});
            QVERIFY2(xlsx.exitCode == 0, qPrintable(code + QLatin1Char(' ') + xlsx.err));
            // The xlsx run writes the file named by --out; it is read back and must hold at least
            // two rows.
            QVERIFY2(readXlsx(file).rows.size() >= 2, qPrintable(code));
        }
    }

    // Each row pairs the arguments with the exact bytes expected on standard output. Without
    // --format the output is CSV, as the 3013 and 3006 rows show: CRLF line ends and a totals
    // line. JSON is one line ending in a single LF.
    void output_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("3001 json") << QStringList{"report", "3001", "--format", "json"}
                                   << QByteArray(
                                          "{\"code\":3001,\"title\":\"应付账款汇总表\",\"columns\":[\"往来单位\",\"债务金额\"],\"hidden\":["
                                          "],\"rows\":[[\"华丰公司\",500],[\"王'记商行\",0]],\"footer\":{\"债务金额\":500}}"
                                          "\n");
        // --partner builds the filter a double-click on the 3001 row would.
        QTest::newRow("3013 for one supplier, csv")
            << QStringList{"report", "3013", "--partner", "华丰公司"}
            << QByteArray("日期,活动类型,往来单位,债务金额,经手人,说明\r\n2025-11-20,期初债务,华丰公司,500,张三,\r\n"
                          "2025-12-05,进货,华丰公司,700,张三,\r\n2025-12-10,进货退货,华丰公司,-200,张三,\r\n"
                          "2025-12-15,支付货款,华丰公司,-500,张三,\r\n合计,,,500,,\r\n");
        // The opening row has no partner, and that cell is written as JSON null; dates are written
        // as strings.
        QTest::newRow("3012 for one goods, json with nulls and dates")
            << QStringList{"report", "3012", "--goods", "大米", "--format", "json"}
            << QByteArray("{\"code\":3012,\"title\":\"存货明细表\",\"columns\":[\"交易日期\",\"交易类型\",\"往来单位\",\"进货单价\","
                          "\"进货数量\",\"进货金额\",\"销售单价\",\"销售数量\",\"销售金额\"],\"hidden\":[],"
                          "\"rows\":[[\"2025-11-20\",\"期初存货\",null,0.5,100,50,0,0,0],[\"2025-12-18\",\"销售\",\"东方商场\",0,0,0,0.5,"
                          "10,5],[\"2026-01-25\",\"销售\",\"王家小店\",0,0,0,0.5,20,10]],"
                          "\"footer\":{\"进货数量\":100,\"进货金额\":50,\"销售数量\":30,\"销售金额\":15}}"
                          "\n");
        // In the totals line the summed columns are filled, while the last column is left empty.
        QTest::newRow("3006 by category for one period")
            << QStringList{"report", "3006", "--kind", "按类别", "--category", "水果", "--from", "2026-02-01", "--to", "2026-02-28"}
            << QByteArray(
                   "商品种类,品名,销售数量,销售金额,销售成本,销售毛利,毛利率%\r\n水果,苹果,10,160,100,60,38\r\n水果,香蕉,10,65,40,25,38\r\n"
                   "合计,,20,225,140,85,\r\n");
        // Each point carries its own label, so one series may have fewer points than another, as
        // the second one here does.
        QTest::newRow("4003 json series")
            << QStringList{"report", "4003", "--format", "json"}
            << QByteArray(
                   "{\"code\":4003,\"title\":\"客户销售趋势图\",\"series\":[{\"title\":\"东方商场\",\"color\":\"#209fdf\",\"points\":[{"
                   "\"label\":\"2025-12\",\"value\":460},{\"label\":\"2026-1\",\"value\":-75},{\"label\":\"2026-2\",\"value\":160}]},"
                   "{\"title\":\"李四超市\",\"color\":\"#99ca53\",\"points\":[{\"label\":\"2026-1\",\"value\":52},{\"label\":\"2026-2\","
                   "\"value\":65}]}]}"
                   "\n");
    }

    // Standard error must be empty and the exit code 0 before the output is compared, so a warning
    // on standard error fails the row too.
    void output()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, expected);
        ReportTool tool;
        const ToolRun r = tool.run(args);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString::fromUtf8(expected));
    }

    // message only has to appear somewhere in standard error, so for option errors the row names
    // just the offending option.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("detail ledger without a supplier") << QStringList{"report", "3022"} << QStringLiteral("请选择供应商！");
        QTest::newRow("unknown code") << QStringList{"report", "3099"} << QStringLiteral("没有这个报表：3099");
        QTest::newRow("unknown format") << QStringList{"report", "3001", "--format", "pdf"} << QStringLiteral("--format");
        QTest::newRow("xlsx without a file") << QStringList{"report", "3001", "--format", "xlsx"} << QStringLiteral("--out");
        // 13 is not a month, so the date is rejected and the error names --from.
        QTest::newRow("a date that is no date") << QStringList{"report", "3010", "--from", "2026-13-01"} << QStringLiteral("--from");
        QTest::newRow("an option no window has") << QStringList{"report", "3001", "--purpose", "x"} << QStringLiteral("--purpose");
    }

    // A refused command must print nothing on standard output, so no partial report reaches a
    // pipe.
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        ReportTool tool;
        const ToolRun r = tool.run(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }
};

VELMORA_TEST(TestCliReport)
#include "tst_cli_report.moc"
