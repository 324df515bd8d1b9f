/*
 * Checks how the figures of each ColumnType are turned into text in report cells and in the footer
 * sum, and that the same digits reach the CSV, JSON, print layout and xlsx outputs. Tests either
 * build a one-column result with oneColumn, or save bills through ReportFixture and let
 * runReportQuery sum them. Money must stay exact to the cent even for sums above 10^13, where a
 * double's 15 printed significant digits would lose the cents. Quantity, Number and Price figures
 * keep their shortest form.
 */
#include "test_support.h"

#include "report_fixture.h"

#include "reports/grid_export.h"
#include "reports/print_catalogue.h"
#include "reports/print_layout.h"
#include "reports/report_output.h"
#include "reports/report_runner.h"

#include "../ui_reports/xlsx_reader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::reports;
using namespace velmora::test;

// Registers ColumnType so it can be a QTest data column.
Q_DECLARE_METATYPE(velmora::reports::ColumnType)

namespace {

// The largest amount a bill line may hold (money::Limit is exclusive).
constexpr double Largest = 999999999999.99;

QList<double> repeated(double value, int times)
{
    return QList<double>(times, value);
}

// Builds a 3001 result with a text column filled with 甲 and one figure column of the given type.
// Marking column 1 as a footer sum column makes footerText(1) the column's sum, while
// footerText(0) carries the 合计 label.
ReportResult oneColumn(ColumnType type, const QList<double> &cells)
{
    ReportResult r(3001, QStringLiteral("金额"), {{QStringLiteral("往来单位"), ColumnType::Text}, {QStringLiteral("金额"), type}});
    r.footerSumColumns = {1};
    for (double v : cells) {
        const int row = r.appendRow();
        r.setText(row, 0, QStringLiteral("甲"));
        r.setNumber(row, 1, v);
    }
    return r;
}

// Gathers the non-empty text items of all pages in drawing order, so a test can find a cell's text
// wherever layout placed it.
QStringList printedTexts(const LaidOutDocument &doc)
{
    QStringList out;
    for (const LaidOutPage &page : doc.pages) {
        for (const PageItem &i : page.items) {
            if (i.kind == ElementKind::Text && !i.text.isEmpty())
                out << i.text;
        }
    }
    return out;
}

} // namespace

class TestMoneyFigures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Money columns show their cells and sums exactly to the cent in the short form (no trailing
    // zeros); a double's 15 significant digits would drop the cents of a sum above 10^13. Other
    // figures keep the shortest form of up to 15 digits.
    void figuresAreShownAsTheirKind_data()
    {
        QTest::addColumn<ColumnType>("type");
        QTest::addColumn<QList<double>>("cells");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("footer");

        QTest::newRow("0.1 + 0.2") << ColumnType::Money << QList<double>{0.1, 0.2, 0.1 + 0.2} << QStringList{"0.1", "0.2", "0.3"} << "0.6";
        // 100 + 12.5 − 0.5 + 0 = 112, which is shown with no decimal part.
        QTest::newRow("whole amounts and tenths stay short")
            << ColumnType::Money << QList<double>{100, 12.5, -0.5, 0} << QStringList{"100", "12.5", "-0.5", "0"} << "112";
        // As doubles, 1.005 and 2.675 lie just below their halves, yet the cells show 1.01 and
        // 2.68, and the negative rounds away from zero. The footer 1.45 is the sum of the rounded
        // cells (1.01 + 2.68 − 2.68 + 0.44), not the rounded raw sum, which would be 1.44.
        QTest::newRow("half cents up, on the decimal value")
            << ColumnType::Money << QList<double>{1.005, 2.675, -2.675, 0.435} << QStringList{"1.01", "2.68", "-2.68", "0.44"} << "1.45";
        // −38183.27 + 0.3 = −38182.97, with the binary tails of both cells gone.
        QTest::newRow("noise of a summed column") << ColumnType::Money << QList<double>{-38183.26999999993, 0.30000000000000004}
                                                  << QStringList{"-38183.27", "0.3"} << "-38182.97";
        QTest::newRow("sum above 10^12") << ColumnType::Money << repeated(Largest, 3)
                                         << QStringList{"999999999999.99", "999999999999.99", "999999999999.99"} << "2999999999999.97";
        // 11 × 999999999999.99 = 10999999999999.89, which has 16 significant digits.
        QTest::newRow("sum above 10^13") << ColumnType::Money << repeated(Largest, 11) << QStringList(11, "999999999999.99")
                                         << "10999999999999.89";
        QList<double> big = repeated(Largest, 201);
        big << 234567890125.44;
        QStringList bigShown(201, "999999999999.99");
        bigShown << "234567890125.44";
        // 201 × 999999999999.99 = 200999999999997.99, and adding 234567890125.44 gives
        // 201234567890123.43.
        QTest::newRow("sum above 10^14") << ColumnType::Money << big << bigShown << "201234567890123.43";
        // 12 × −999999999999.99 = −11999999999999.88.
        QTest::newRow("negative sum above 10^13")
            << ColumnType::Money << repeated(-Largest, 12) << QStringList(12, "-999999999999.99") << "-11999999999999.88";
        // 1.2345678 + 0.3 = 1.5345678, and 0.1 + 0.2 still shows as 0.3 outside money columns.
        QTest::newRow("a quantity keeps its decimals")
            << ColumnType::Quantity << QList<double>{1.2345678, 0.1 + 0.2} << QStringList{"1.2345678", "0.3"} << "1.5345678";
        QList<double> stockValues = repeated(0.01, 100);
        stockValues.prepend(2e8);
        QStringList stockShown(100, "0.01");
        stockShown.prepend("200000000");
        // 2e8 plus a hundred cells of 0.01 is 200000001. Adding 0.01 a hundred times to a double
        // leaves noise that the shown text must not carry.
        QTest::newRow("a value column's sum above 10^8 without binary noise")
            << ColumnType::Number << stockValues << stockShown << "200000001";
        // 0.123456 + 3.14159 = 3.265046, and prices keep all of their decimals.
        QTest::newRow("a price keeps its decimals")
            << ColumnType::Price << QList<double>{0.123456, 3.14159} << QStringList{"0.123456", "3.14159"} << "3.265046";
    }

    void figuresAreShownAsTheirKind()
    {
        QFETCH(ColumnType, type);
        QFETCH(QList<double>, cells);
        QFETCH(QStringList, shown);
        QFETCH(QString, footer);
        const ReportResult r = oneColumn(type, cells);

        QStringList texts;
        for (int row = 0; row < r.rowCount(); ++row)
            texts << r.text(row, 1);
        QCOMPARE(texts, shown);
        QCOMPARE(r.footerText(1), footer);
        QCOMPARE(r.footerText(0), QStringLiteral("合计"));

        // The command line's csv: a line per row, the footer last.
        QStringList csv = QString::fromUtf8(reportCsv(r)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // takeLast removes the footer line, leaving the header plus one line per cell.
        QCOMPARE(csv.takeLast(), QStringLiteral("合计,") + footer);
        QCOMPARE(csv.size(), shown.size() + 1);
        for (int row = 0; row < shown.size(); ++row)
            QCOMPARE(csv.at(row + 1), QStringLiteral("甲,") + shown.at(row));

        // JSON: the same digits as numbers (a money figure is written as its exact decimal).
        const QByteArray json = reportJson(r);
        QVERIFY(!QJsonDocument::fromJson(json).isNull());
        if (type == ColumnType::Money) {
            // For money, the footer and the first row must hold the digits unquoted, as JSON
            // numbers. The error output shows the tail or head of the JSON.
            QVERIFY2(json.contains(QByteArray(QByteArray("\"footer\":{\"金额\":") + footer.toUtf8() + "}")), json.right(80).constData());
            QVERIFY2(json.contains(QByteArray(QByteArray("[\"甲\",") + shown.constFirst().toUtf8() + "]")), json.left(200).constData());
        }

        // Printing (and the txt, html and pdf files made from it) writes the same texts.
        const QTemporaryDir noTemplates;
        const PrintData data = reportPrintData(r, QString());
        const QStringList printed = printedTexts(preparePrint(noTemplates.path() + QLatin1Char('/'), reportTemplateName(3001), data));
        QVERIFY2(printed.contains(footer), qPrintable(printed.join(QLatin1Char('|'))));
        for (const QString &cell : shown)
            QVERIFY2(printed.contains(cell), qPrintable(cell));
    }

    // The spreadsheet holds money as numbers that keep every cent (to the 16 digits a workbook
    // stores), the footer included.
    void workbookKeepsTheCents()
    {
        QList<double> cells = repeated(Largest, 11);
        const ReportResult r = oneColumn(ColumnType::Money, cells);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("金额.xlsx"));
        QString error;
        // On failure writeGridXlsx returns false and puts the reason in error, which is shown.
        QVERIFY2(writeGridXlsx(file, reportGridExport(r, r.title(), QString()), &error), qPrintable(error));
        const XlsxSheet sheet = readXlsx(file);
        // The footer is the sheet's last line, and the first cell row is at index 2. Both must
        // keep every cent.
        QCOMPARE(sheet.lines().constLast(), QStringLiteral("合计 | 10999999999999.89"));
        QCOMPARE(sheet.lines().at(2), QStringLiteral("甲 | 999999999999.99"));
    }

    // Saved bills summed by the engine: the receivables summary and the sales details print every
    // cent of sums far above 10^12 on both engines.
    void reportsOfLargeSalesKeepTheCents()
    {
        TestAccountSet set;
        ReportFixture f(set.db());
        f.masterData();
        const QString a = QStringLiteral("TB1");
        // Eleven sales to CB1, each of one unit at Largest. The two CB2 sales of 0.1 and 0.2 must
        // sum to 0.3, not to 0.30000000000000004.
        for (int i = 0; i < 11; ++i) {
            f.goodsDocument(2002, QStringLiteral("SU%1").arg(i), QDate(2026, 3, 1), QStringLiteral("CB1"),
                            {{QStringLiteral("GB1"), a, 1, Largest, 0}});
        }
        f.goodsDocument(2002, QStringLiteral("SV1"), QDate(2026, 3, 2), QStringLiteral("CB2"), {{QStringLiteral("GB2"), a, 1, 0.1, 0}});
        f.goodsDocument(2002, QStringLiteral("SV2"), QDate(2026, 3, 2), QStringLiteral("CB2"), {{QStringLiteral("GB2"), a, 1, 0.2, 0}});

        // Default conditions, so every saved bill counts toward the receivables.
        const ReportResult summary = runReportQuery(set.db(), 3002, ReportConditions());
        // 10999999999999.89 + 0.3 = 11000000000000.19 in the 合计 line.
        QCOMPARE(QString::fromUtf8(reportCsv(summary)), QStringLiteral("往来单位,债权金额\r\n"
                                                                       "东方商场,10999999999999.89\r\n"
                                                                       "李四超市,0.3\r\n"
                                                                       "合计,11000000000000.19\r\n"));

        ReportConditions march;
        march.from = QDate(2026, 3, 1);
        march.to = QDate(2026, 3, 31);
        const ReportResult sales = runReportQuery(set.db(), 3011, march);
        QCOMPARE(sales.footerText(sales.columnIndex(QStringLiteral("金额"))), QStringLiteral("11000000000000.19"));
        // 11 CB1 units plus one each on SV1 and SV2 give 13.
        QCOMPARE(sales.footerText(sales.columnIndex(QStringLiteral("数量"))), QStringLiteral("13"));
    }
};

VELMORA_TEST(TestMoneyFigures)
#include "tst_money_figures.moc"
