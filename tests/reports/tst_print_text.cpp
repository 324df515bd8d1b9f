// The plain-text print for dot-matrix printers: neighbouring cells never run together, and columns stay
// one under the other.

#include "test_support.h"

#include "reports/print_catalogue.h"
#include "reports/print_export.h"
#include "reports/report_runner.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::reports;

namespace {

PageItem textItem(double x, double y, double w, const QString &text, HAlign align)
{
    PageItem i;
    i.kind = ElementKind::Text;
    i.x = x;
    i.y = y;
    i.w = w;
    i.h = 5;
    i.text = text;
    i.align = align;
    return i;
}

QStringList textLines(const LaidOutDocument &doc)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("print.txt"));
    QString error;
    if (!writePrintText(doc, path, &error))
        qFatal("%s", qPrintable(error));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
}

// The column where a text ends on the line that holds it (Chinese characters are two columns wide).
int endColumn(const QStringList &lines, const QString &text)
{
    for (const QString &line : lines) {
        const qsizetype at = line.indexOf(text);
        if (at < 0)
            continue;
        int column = 0;
        for (QChar c : line.left(at + text.size()))
            column += c.unicode() >= 0x2E80 ? 2 : 1;
        return column;
    }
    return -1;
}

} // namespace

class TestPrintText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two cells side by side on two lines (mm from the page's left; 10 text columns to the inch): the
    // first line's texts are separated by at least one space, and the second line's texts end (right
    // alignment) or begin (left) in the same columns as the first line's.
    void neighbouringCellsKeepASpace_data()
    {
        QTest::addColumn<double>("width");       // of the first cell, mm
        QTest::addColumn<int>("firstAlign");     // HAlign of the first cell
        QTest::addColumn<QStringList>("firsts"); // its text on line 1 and line 2
        QTest::addColumn<QStringList>("seconds");
        QTest::newRow("amount wider than its cell")
            << 15.0 << int(HAlign::Right) << QStringList{QStringLiteral("1234567.89"), QStringLiteral("5.00")}
            << QStringList{QStringLiteral("东方商场"), QStringLiteral("华丰")};
        QTest::newRow("amounts that fill their cells exactly")
            << 12.7 << int(HAlign::Right) << QStringList{QStringLiteral("12.00"), QStringLiteral("3.00")}
            << QStringList{QStringLiteral("34.00"), QStringLiteral("5.50")};
        QTest::newRow("left text wider than its cell")
            << 10.0 << int(HAlign::Left) << QStringList{QStringLiteral("苹果香蕉橘子"), QStringLiteral("梨")}
            << QStringList{QStringLiteral("460.00"), QStringLiteral("7.00")};
        QTest::newRow("centred text wider than its cell")
            << 10.0 << int(HAlign::Center) << QStringList{QStringLiteral("销售出库单号"), QStringLiteral("单")}
            << QStringList{QStringLiteral("2026-01-05"), QStringLiteral("2026-01-06")};
    }
    void neighbouringCellsKeepASpace()
    {
        QFETCH(double, width);
        QFETCH(int, firstAlign);
        QFETCH(QStringList, firsts);
        QFETCH(QStringList, seconds);
        LaidOutDocument doc;
        doc.pageWidthMm = 210;
        doc.pageHeightMm = 100;
        doc.pages.resize(1);
        const double second = 10 + width;
        for (int line = 0; line < 2; ++line) {
            const double y = 10 + 10 * line;
            doc.pages[0].items << textItem(10, y, width, firsts.at(line), HAlign(firstAlign))
                               << textItem(second, y, 20, seconds.at(line), HAlign::Right);
        }
        const QStringList lines = textLines(doc);
        const QString joined = lines.join(QLatin1Char('\n'));
        for (int line = 0; line < 2; ++line) {
            const QRegularExpression apart(QRegularExpression::escape(firsts.at(line)) + QStringLiteral(" +")
                                           + QRegularExpression::escape(seconds.at(line)));
            QVERIFY2(joined.contains(apart), qPrintable(joined));
        }
        // The second cell's figures stay right-aligned one under the other.
        QCOMPARE(endColumn(lines, seconds.at(1)), endColumn(lines, seconds.at(0)));
        if (HAlign(firstAlign) == HAlign::Right)
            QCOMPARE(endColumn(lines, firsts.at(1)), endColumn(lines, firsts.at(0)));
    }

    // 货品进销一览表 of twelve-digit amounts and long names printed with its default template: every line
    // of the text holds the row's cells in order, each apart from the next.
    void wideReportKeepsEveryCellApart()
    {
        ReportResult r = emptyReportResult(3009, ReportConditions::defaults());
        QList<int> visible;
        for (int c = 0; c < r.columnCount(); ++c) {
            if (!r.isHidden(c))
                visible << c;
        }
        QVERIFY(visible.size() >= 10);
        for (int row = 0; row < 3; ++row) {
            const int at = r.appendRow();
            for (int c = 0; c < r.columnCount(); ++c) {
                switch (r.column(c).type) {
                case ColumnType::Text: r.setText(at, c, QStringLiteral("东方商场有限公司%1").arg(row)); break;
                case ColumnType::Date: r.setDate(at, c, QDate(2026, 1, 5)); break;
                case ColumnType::Money: r.setNumber(at, c, 999999999999.99 - row); break;
                case ColumnType::Quantity: r.setNumber(at, c, 1234567.125 + row); break;
                case ColumnType::Price: r.setNumber(at, c, 99999.995); break;
                case ColumnType::Number: r.setNumber(at, c, 123456789 + row); break;
                }
            }
        }
        const PrintData data = reportPrintData(r, QString());
        const LaidOutDocument doc = preparePrint(QStringLiteral("/nonexistent/"), reportTemplateName(3009), data);
        const QString text = textLines(doc).join(QLatin1Char('\n'));
        for (int row = 0; row < r.rowCount(); ++row) {
            QStringList cells;
            for (int c : visible)
                cells << QRegularExpression::escape(r.text(row, c));
            QVERIFY2(text.contains(QRegularExpression(cells.join(QStringLiteral(" +")))),
                     qPrintable(cells.join(QLatin1Char('|')) + QLatin1Char('\n') + text));
        }
    }
};

VELMORA_TEST(TestPrintText)
#include "tst_print_text.moc"
