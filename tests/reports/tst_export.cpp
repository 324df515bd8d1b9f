#include "test_support.h"

#include "report_fixture.h"

#include "reports/report_output.h"
#include "reports/report_runner.h"
#include "reports/xlsx_export.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::reports;
using namespace velmora::test;

namespace {

// One part of an .xlsx (a zip) as text.
QString zipPart(const QString &file, const QString &part)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, part});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return QStringLiteral("<unzip failed: %1>").arg(QString::fromLocal8Bit(unzip.readAllStandardError()));
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The sheet's cells as "A1=value" (shared strings resolved, numbers as written), in sheet order.
QStringList sheetCells(const QString &file)
{
    QStringList shared;
    const QString strings = zipPart(file, QStringLiteral("xl/sharedStrings.xml"));
    static const QRegularExpression si(QStringLiteral("<si>\\s*<t[^>]*>([^<]*)</t>\\s*</si>"));
    for (auto it = si.globalMatch(strings); it.hasNext();)
        shared << it.next().captured(1).replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    QStringList cells;
    const QString sheet = zipPart(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    static const QRegularExpression cell(QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"([^>]*)>(?:<f>[^<]*</f>)?<v>([^<]*)</v></c>"));
    for (auto it = cell.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        const bool isString = m.captured(2).contains(QStringLiteral("t=\"s\""));
        cells << m.captured(1) + QLatin1Char('=') + (isString ? shared.value(m.captured(3).toInt()) : m.captured(3));
    }
    return cells;
}

} // namespace

class TestExport : public QObject
{
    Q_OBJECT

    static ReportResult payableDetail(Database &db)
    {
        ReportConditions c;
        c.drillDownFilter = partnerDrillDownFilter(false, QStringLiteral("华丰公司"));
        return runReport(db, 3013, c);
    }

private Q_SLOTS:
    // The workbook holds what the grid shows: title line, visible columns only, figures as numbers,
    // dates as dates, the footer with 合计 and its sums.
    void xlsxHoldsTheGridAsShown()
    {
        TestAccountSet set;
        ReportFixture(set.db()).business();
        const ReportResult r = payableDetail(set.db());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("应付.xlsx"));
        writeXlsx(file, r, defaultExportLayout(r, QStringLiteral("应付账款明细表  往来单位:华丰公司")));

        QCOMPARE(sheetCells(file),
                 (QStringList{"A1=应付账款明细表  往来单位:华丰公司", "A2=日期", "B2=活动类型", "C2=往来单位", "D2=债务金额", "E2=经手人", "F2=说明",
                              "A3=45981", "B3=期初债务", "C3=华丰公司", "D3=500", "E3=张三",
                              "A4=45996", "B4=进货", "C4=华丰公司", "D4=700", "E4=张三",
                              "A5=46001", "B5=进货退货", "C5=华丰公司", "D5=-200", "E5=张三",
                              "A6=46006", "B6=支付货款", "C6=华丰公司", "D6=-500", "E6=张三",
                              "A7=合计", "D7=500"}));
        // Numbers are number cells, not text.
        const QString sheet = zipPart(file, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(sheet.contains(QStringLiteral("<c r=\"D4\"><v>700</v></c>")));
        QVERIFY(sheet.contains(QStringLiteral("<mergeCell ref=\"A1:F1\"/>")));
    }

    // A grid the user rearranged: columns in the order and widths shown, rows in the sorted order.
    void xlsxFollowsTheUsersLayout()
    {
        TestAccountSet set;
        ReportFixture(set.db()).business();
        const ReportResult r = runReport(set.db(), 3003, ReportConditions());
        ExportLayout layout;
        layout.titleLine = QStringLiteral("存货一览表");
        layout.columns = {{2, 150}, {0, 60}};
        layout.rowOrder = {2, 0, 1};
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("stock.xlsx"));
        writeXlsx(file, r, layout);
        QCOMPARE(sheetCells(file), (QStringList{"A1=存货一览表", "A2=存货金额", "B2=品名", "A3=128", "B3=香蕉", "A4=35", "B4=大米", "A5=500",
                                                "B5=苹果", "A6=663", "B6=合计"}));
        const QString sheet = zipPart(file, QStringLiteral("xl/worksheets/sheet1.xml"));
        static const QRegularExpression widths(QStringLiteral("<col min=\"1\" max=\"1\" width=\"([0-9.]+)\""));
        const auto m = widths.match(sheet);
        QVERIFY2(m.hasMatch(), qPrintable(sheet.left(400)));
        QVERIFY(m.captured(1).toDouble() > 19 && m.captured(1).toDouble() < 22);   // 150 pixels
    }

    void xlsxToAnUnwritablePlaceFails()
    {
        TestAccountSet set;
        const ReportResult r = runReport(set.db(), 3003, ReportConditions());
        try {
            writeXlsx(QStringLiteral("/nonexistent-folder/x.xlsx"), r, defaultExportLayout(r, QString()));
            QFAIL("the export reported success");
        } catch (const UserError &e) {
            QVERIFY(e.message().startsWith(QStringLiteral("导出失败")));
        }
    }

    void jsonHasEveryColumnTypedCells()
    {
        TestAccountSet set;
        ReportFixture(set.db()).business();
        const QJsonObject o = QJsonDocument::fromJson(reportJson(payableDetail(set.db()))).object();
        QCOMPARE(o.value(QStringLiteral("code")).toInt(), 3013);
        QCOMPARE(o.value(QStringLiteral("title")).toString(), QStringLiteral("应付账款明细表"));
        QCOMPARE(o.value(QStringLiteral("columns")).toArray().size(), 8);
        QCOMPARE(o.value(QStringLiteral("hidden")).toArray(), (QJsonArray{0, 1}));
        const QJsonArray first = o.value(QStringLiteral("rows")).toArray().at(0).toArray();
        QCOMPARE(first, (QJsonArray{8004, QStringLiteral("QW1"), QStringLiteral("2025-11-20"), QStringLiteral("期初债务"),
                                    QStringLiteral("华丰公司"), 500, QStringLiteral("张三"), QStringLiteral("")}));
        QCOMPARE(o.value(QStringLiteral("footer")).toObject(), (QJsonObject{{QStringLiteral("债务金额"), 500}}));

        ReportConditions c;
        c.goods = QStringLiteral("苹果");
        const QJsonArray opening = QJsonDocument::fromJson(reportJson(runReport(set.db(), 3012, c))).object()
                                       .value(QStringLiteral("rows")).toArray().at(0).toArray();
        QCOMPARE(opening.at(2), QJsonValue(QJsonValue::Null));   // no partner on opening stock
    }

    void csvShowsTheVisibleGrid()
    {
        TestAccountSet set;
        ReportFixture(set.db()).business();
        QCOMPARE(QString::fromUtf8(reportCsv(payableDetail(set.db()))),
                 QStringLiteral("日期,活动类型,往来单位,债务金额,经手人,说明\r\n"
                                "2025-11-20,期初债务,华丰公司,500,张三,\r\n"
                                "2025-12-05,进货,华丰公司,700,张三,\r\n"
                                "2025-12-10,进货退货,华丰公司,-200,张三,\r\n"
                                "2025-12-15,支付货款,华丰公司,-500,张三,\r\n"
                                "合计,,,500,,\r\n"));
    }
};

VELMORA_TEST(TestExport)
#include "tst_export.moc"
