#include "test_support.h"

#include "report_tool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <algorithm>

using namespace velmora;
using namespace velmora::test;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The barcodes zbarimg reads on each page of a PDF rendered at 300 dpi, as "EAN-13:6901234567892", in
// page order.
QStringList decodedBarcodes(const QString &pdf)
{
    const QString prefix = pdf + QStringLiteral("-page");
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), pdf, prefix});
    render.waitForFinished(60000);
    QDir dir = QFileInfo(pdf).dir();
    const QStringList pages = dir.entryList({QFileInfo(prefix).fileName() + QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    QStringList codes;
    for (const QString &page : pages) {
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), dir.filePath(page)});
        zbar.waitForFinished(60000);
        codes << QString::fromUtf8(zbar.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return codes;
}

} // namespace

// goods import / export / show on an account set whose goods list holds 苹果, 香蕉 (category 水果) and 大米.
class TestCliGoods : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without --yes the import only tells what it would do; with it the records are there.
    void importPreviewsThenApplies()
    {
        ReportTool tool;
        const QString csv = tool.path(QStringLiteral("goods.csv"));
        writeFile(csv, "品名,条码,零售价,产地\n苹果,6901234567892;PG-1,6.5,烟台\n梨,96385074,4\n");
        const ToolRun preview = tool.run({QStringLiteral("goods"), QStringLiteral("import"), csv});
        QCOMPARE(preview.exitCode, 0);
        QCOMPARE(preview.out, QStringLiteral("忽略的列：产地\n第2行 修改 苹果：条码 （空） → 6901234567892;PG-1，零售价 （空） → 6.5\n"
                                             "第3行 新货品 梨\n新货品 1 个，修改 1 个，不变 0 个；没有写入（加 --yes 导入）\n"));
        QCOMPARE(tool.run({QStringLiteral("goods"), QStringLiteral("show"), QStringLiteral("梨")}).exitCode, 2);

        QCOMPARE(tool.run({QStringLiteral("goods"), QStringLiteral("import"), csv, QStringLiteral("--yes")}).exitCode, 0);
        const ToolRun shown = tool.run({QStringLiteral("goods"), QStringLiteral("show"), QStringLiteral("苹果")});
        QCOMPARE(shown.exitCode, 0);
        QVERIFY2(shown.out.startsWith(QStringLiteral("品名：苹果\n条码：6901234567892;PG-1\n")), qPrintable(shown.out));
        QVERIFY2(shown.out.contains(QStringLiteral("零售价：6.5\n")) && shown.out.contains(QStringLiteral("类别：水果\n")),
                 qPrintable(shown.out));
    }

    // A file with a bad row is refused whole: the rows are named on stderr, exit code 1, nothing stored.
    void badFileIsRefusedWhole()
    {
        ReportTool tool;
        const QString csv = tool.path(QStringLiteral("bad.csv"));
        writeFile(csv, "品名,条码,最低库存,最高库存\n苹果,96385074,,\n香蕉,6901234567891,,\n大米,,50,20\n");
        const ToolRun r = tool.run({QStringLiteral("goods"), QStringLiteral("import"), csv, QStringLiteral("--yes")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("第3行（香蕉）：条码“6901234567891”的校验位错误")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("第4行（大米）：最低库存 50 高于最高库存 20")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("没有导入任何货品")), qPrintable(r.err));
        const ToolRun shown = tool.run({QStringLiteral("goods"), QStringLiteral("show"), QStringLiteral("苹果")});
        QVERIFY2(shown.out.contains(QStringLiteral("条码：\n")), qPrintable(shown.out));
    }

    // The export of either format imports back as no change.
    void exportImportsBackAsNoChange_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("CSV") << "out.csv";
        QTest::newRow("XLSX") << "out.xlsx";
    }
    void exportImportsBackAsNoChange()
    {
        QFETCH(QString, file);
        ReportTool tool;
        const QString csv = tool.path(QStringLiteral("goods.csv"));
        writeFile(csv, "品名,条码,规格\n苹果,0000000000000,一级\n");
        QCOMPARE(tool.run({QStringLiteral("goods"), QStringLiteral("import"), csv, QStringLiteral("--yes")}).exitCode, 0);
        const QString out = tool.path(file);
        const ToolRun exported = tool.run({QStringLiteral("goods"), QStringLiteral("export"), out});
        QCOMPARE(exported.exitCode, 0);
        QVERIFY2(exported.out.contains(QStringLiteral("已导出 3 个货品")), qPrintable(exported.out));
        const ToolRun again = tool.run({QStringLiteral("goods"), QStringLiteral("import"), out});
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.out, QStringLiteral("新货品 0 个，修改 0 个，不变 3 个；没有写入（加 --yes 导入）\n"));
    }

    // Labels of three goods: one page each on the small labels, three to a row on the A4 sheet; every
    // barcode decodes to its goods' code, and a goods without a code gets its label without one.
    void labelsDecodeToTheirCodes_data()
    {
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QStringList>("codes");
        const QStringList three{"EAN-13:6901234567892", "EAN-8:96385074", "CODE-128:DD-01"};
        QTest::newRow("40x30") << "RPLabel40x30" << three;
        QTest::newRow("60x40") << "RPLabel60x40" << three;
        QTest::newRow("A4 sheet") << "RPLabelA4" << three;
    }
    void labelsDecodeToTheirCodes()
    {
        QFETCH(QString, templateName);
        QFETCH(QStringList, codes);
        ReportTool tool;
        const QString csv = tool.path(QStringLiteral("goods.csv"));
        writeFile(csv, "品名,条码,零售价\n苹果,6901234567892,6.5\n香蕉,96385074,3\n大米,DD-01,50\n");
        QCOMPARE(tool.run({QStringLiteral("goods"), QStringLiteral("import"), csv, QStringLiteral("--yes")}).exitCode, 0);
        const QString pdf = tool.path(QStringLiteral("labels.pdf"));
        const ToolRun run = tool.run({QStringLiteral("labels"), QStringLiteral("苹果"), QStringLiteral("香蕉"), QStringLiteral("大米"),
                                      QStringLiteral("--template"), templateName, QStringLiteral("--out"), pdf});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        QStringList found = decodedBarcodes(pdf);
        if (templateName == QLatin1String("RPLabelA4"))
            std::sort(found.begin(), found.end()); // one page: zbarimg lists its codes in an order of its own
        QStringList expected = codes;
        if (templateName == QLatin1String("RPLabelA4"))
            std::sort(expected.begin(), expected.end());
        QCOMPARE(found, expected);
    }

    // Refusals name the problem: an unknown goods, an unknown template, a bad count.
    void labelRefusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown goods") << QStringList{"梨"} << "货品“梨”不存在";
        QTest::newRow("unknown template") << QStringList{"苹果", "--template", "RPLabel99"} << "没有价签模板“RPLabel99”";
        QTest::newRow("copies not a number") << QStringList{"苹果", "--copies", "三"} << "--copies 应为 1 到 10000 的整数";
        QTest::newRow("too many copies") << QStringList{"苹果", "--copies", "10001"} << "--copies 应为 1 到 10000 的整数";
    }
    void labelRefusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        ReportTool tool;
        const QString pdf = tool.path(QStringLiteral("labels.pdf"));
        const ToolRun run = tool.run(QStringList{QStringLiteral("labels")} + args + QStringList{QStringLiteral("--out"), pdf});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(!QFile::exists(pdf));
    }
};

VELMORA_TEST(TestCliGoods)
#include "tst_cli_goods.moc"
