// Templates and pictures written to break the print: deep nesting, work without bound, pictures that
// are pipes, devices or forged, arithmetic without a figure. Each is refused, or left out, with the
// reason, and nothing crashes, hangs or exhausts the memory.

#include "test_support.h"

#include "app/clock.h"
#include "reports/print_catalogue.h"
#include "reports/print_expression.h"
#include "reports/print_image.h"
#include "reports/print_layout.h"
#include "reports/print_template.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace velmora;
using namespace velmora::reports;

namespace {

// Bill lines as Q_inout gives them: number, goods, quantity, amount.
PrintData billRows(int lines)
{
    PrintData d;
    d.dataSet = QStringLiteral("H");
    d.title = QStringLiteral("销售出库单");
    d.rows = ReportResult(2002, d.title,
                          {{QStringLiteral("凭证编号"), ColumnType::Text},
                           {QStringLiteral("品名"), ColumnType::Text},
                           {QStringLiteral("数量"), ColumnType::Quantity},
                           {QStringLiteral("金额"), ColumnType::Money}});
    for (int i = 0; i < lines; ++i) {
        const int r = d.rows.appendRow();
        d.rows.setText(r, 0, QStringLiteral("SU1"));
        d.rows.setText(r, 1, QStringLiteral("苹果"));
        d.rows.setNumber(r, 2, i); // the first line has quantity 0
        d.rows.setNumber(r, 3, 100);
    }
    return d;
}

QByteArray page(const QString &bands)
{
    return QStringLiteral("<template><page width=\"216\" height=\"150\" left=\"10\" right=\"5\" top=\"20\" bottom=\"15\"/>\n%1</template>")
        .arg(bands)
        .toUtf8();
}

QString repeated(const QString &part, int times)
{
    QString out;
    out.reserve(part.size() * times);
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

// The texts of all pages, in drawing order.
QStringList allTexts(const LaidOutDocument &doc)
{
    QStringList out;
    for (const LaidOutPage &p : doc.pages) {
        for (const PageItem &i : p.items) {
            if (i.kind == ElementKind::Text)
                out << i.text;
        }
    }
    return out;
}

} // namespace

class TestHostileTemplates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setToday(QDate(2026, 2, 20)); }
    void cleanup() { setToday(QDate()); }

    // Each template is refused, when it is read or when it is laid out with `lines` bill lines, with a
    // message naming the file, the line and the reason; none crashes the program (deep nesting
    // overflowed the stack) or allocates without bound (a thousand elements in a band of a tenth of a
    // millimetre that fills every page took a gigabyte and died).
    void hostileTemplatesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("parentheses nested 10,000 deep")
            << page(QStringLiteral("<band type=\"detail\" height=\"9\">\n<text w=\"50\" h=\"9\">[%1H.数量%2]</text></band>")
                        .arg(repeated(QStringLiteral("("), 10000), repeated(QStringLiteral(")"), 10000)))
            << 1 << 3 << QStringLiteral("嵌套太深");
        QTest::newRow("signs nested 20,000 deep")
            << page(QStringLiteral("<band type=\"detail\" height=\"9\">\n<text w=\"50\" h=\"9\">[%1数量]</text></band>")
                        .arg(repeated(QStringLiteral("-"), 20000)))
            << 1 << 3 << QStringLiteral("嵌套太深");
        QTest::newRow("function calls nested 5,000 deep")
            << page(QStringLiteral("<band type=\"detail\" height=\"9\">\n<text w=\"50\" h=\"9\">[%1数量%2]</text></band>")
                        .arg(repeated(QStringLiteral("smalltobig("), 5000), repeated(QStringLiteral(")"), 5000)))
            << 1 << 3 << QStringLiteral("嵌套太深");
        QTest::newRow("a sum of 10,000 terms") << page(
            QStringLiteral("<band type=\"detail\" height=\"9\">\n\n<text w=\"50\" h=\"9\">[数量%1]</text></band>")
                .arg(repeated(QStringLiteral("+1"), 10000)))
                                               << 1 << 4 << QStringLiteral("嵌套太深");
        QTest::newRow("elements nested 10,000 deep in <page>")
            << QStringLiteral("<template>\n<page width=\"216\" height=\"150\">\n%1%2</page></template>")
                   .arg(repeated(QStringLiteral("<p>"), 10000), repeated(QStringLiteral("</p>"), 10000))
                   .toUtf8()
            << 1 << 3 << QStringLiteral("<page> 里不能有元素 <p>");
        QTest::newRow("elements nested in <font>") << QByteArray("<template>\n<font size=\"10\">\n\n<font><font/></font></font></template>")
                                                   << 1 << 4 << QStringLiteral("<font> 里不能有元素 <font>");
        QTest::newRow("2,000 elements in a filling band of 0.1 mm")
            << page(QStringLiteral("<band type=\"detail\" height=\"9\"><text w=\"50\" h=\"9\">[品名]</text></band>\n"
                                   "<band type=\"child\" height=\"0.1\" fill=\"true\" reserve=\"0\">%1</band>")
                        .arg(repeated(QStringLiteral("<line w=\"100\"/>"), 2000)))
            << 3 << 3 << QStringLiteral("打印内容太多");
        QTest::newRow("1,000 elements on each of 2,000 lines") << page(
            QStringLiteral("<band type=\"detail\" height=\"2\">%1\n</band>").arg(repeated(QStringLiteral("<box w=\"1\" h=\"1\"/>"), 1000)))
                                                               << 2000 << 2 << QStringLiteral("打印内容太多");
        QTest::newRow("one line per page for 10,001 lines")
            << page(QStringLiteral("\n<band type=\"detail\" height=\"9\" rows=\"1\"><text w=\"50\" h=\"9\">[品名]</text></band>")) << 10001
            << 0 << QStringLiteral("打印超过 10000 页");
    }
    void hostileTemplatesAreRefused()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, lines);
        QFETCH(int, line);
        QFETCH(QString, reason);
        const QString file = QStringLiteral("reports/2002.xml");
        try {
            const PrintTemplate t = parseTemplate(xml, file);
            layoutPrint(t, billRows(lines), file);
            QFAIL("the template was printed");
        } catch (const TemplateError &e) {
            QCOMPARE(e.file(), file);
            QCOMPARE(e.line(), line);
            QVERIFY2(e.reason().contains(reason), qPrintable(e.message()));
            // One line of message, whatever the size of the expression.
            QVERIFY2(e.message().size() < 300, qPrintable(e.message().left(400)));
        }
    }

    // Nesting within the limits still prints: the limit refuses only what no template needs.
    void moderateNestingPrints()
    {
        const QString nested = repeated(QStringLiteral("("), 30) + QStringLiteral("数量 + 1") + repeated(QStringLiteral(")"), 30);
        const PrintTemplate t =
            parseTemplate(page(QStringLiteral("<band type=\"detail\" height=\"9\"><text w=\"50\" h=\"9\">[%1 * 2] [%2数量]</text></band>")
                                   .arg(nested, repeated(QStringLiteral("-"), 40))),
                          QStringLiteral("2002.xml"));
        const LaidOutDocument doc = layoutPrint(t, billRows(2), QStringLiteral("2002.xml"));
        QCOMPARE(allTexts(doc), (QStringList{QStringLiteral("2 0"), QStringLiteral("4 1")}));
    }

    // An expression without a figure prints nothing there (never 0, a capital amount of 0 or the rest
    // of the sum) and the print names it, with file and line, once.
    void arithmeticWithoutAFigurePrintsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed"); // on the first line, whose quantity is 0
        QTest::addColumn<QString>("reason");  // empty: no warning
        QTest::newRow("division by zero") << QStringLiteral("[金额 / 数量]") << QString() << QStringLiteral("除数为零");
        QTest::newRow("within a text") << QStringLiteral("单价 [金额 / 数量] 元") << QStringLiteral("单价  元")
                                       << QStringLiteral("除数为零");
        QTest::newRow("added to") << QStringLiteral("[金额 / 数量 + 5]") << QString() << QStringLiteral("除数为零");
        QTest::newRow("negated") << QStringLiteral("[-(金额 / 0)]") << QString() << QStringLiteral("除数为零");
        QTest::newRow("formatted") << QStringLiteral("[format(金额 / 数量, '0.00')]") << QString() << QStringLiteral("除数为零");
        QTest::newRow("in capital numerals") << QStringLiteral("[smalltobig(金额 / 数量)]") << QString() << QStringLiteral("除数为零");
        QTest::newRow("beyond a double") << QStringLiteral("[%1 * %1]").arg(QString(200, QLatin1Char('9'))) << QString()
                                         << QStringLiteral("超出数字的范围");
        QTest::newRow("a sound division") << QStringLiteral("[金额 / 4]") << QStringLiteral("25") << QString();
    }
    void arithmeticWithoutAFigurePrintsNothing()
    {
        QFETCH(QString, text);
        QFETCH(QString, printed);
        QFETCH(QString, reason);
        const PrintTemplate t = parseTemplate(
            page(QStringLiteral("<band type=\"detail\" height=\"9\">\n<text w=\"80\" h=\"9\">%1</text></band>").arg(text.toHtmlEscaped())),
            QStringLiteral("2002.xml"));
        const LaidOutDocument doc = layoutPrint(t, billRows(3), QStringLiteral("2002.xml"));
        QCOMPARE(allTexts(doc).value(0), printed);
        if (reason.isEmpty()) {
            QCOMPARE(doc.warnings, QStringList());
        } else {
            QCOMPARE(doc.warnings.size(), 1);
            QVERIFY2(doc.warnings.first().startsWith(QStringLiteral("模板 2002.xml 第 3 行：表达式 [")), qPrintable(doc.warnings.first()));
            QVERIFY2(doc.warnings.first().contains(reason), qPrintable(doc.warnings.first()));
        }
    }

    // A picture is read only from a regular file of limited size in a format whose pixels its header
    // gives: a pipe or a device is refused at once instead of blocking the print, a forged header
    // never reaches the drawing. The rest of the print goes on, with the reason among the warnings; a
    // background that cannot be used is not shown.
    void unusablePicturesAreLeftOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("pipe") << QStringLiteral("fifo") << QStringLiteral("不是普通文件");
        QTest::newRow("link to a device") << QStringLiteral("device") << QStringLiteral("不是普通文件");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("不是普通文件");
        QTest::newRow("17 MB file") << QStringLiteral("large") << QStringLiteral("太大（17.0 MB");
        QTest::newRow("PNG claiming 100,000 × 100,000 pixels") << QStringLiteral("forged") << QStringLiteral("100000×100000 像素");
        QTest::newRow("text named .png") << QStringLiteral("text") << QStringLiteral("不是可用的 PNG、JPEG、GIF 或 BMP 图片");
        QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("找不到图片");
    }
    void unusablePicturesAreLeftOut()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("scan.png"));
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("large")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489"));
            QVERIFY(f.resize(17 * 1024 * 1024));
        } else if (kind == QLatin1String("forged")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A PNG header of 100,000 × 100,000 pixels, and nothing of the picture.
            f.write(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000186a0000186a008060000000000000000"));
        } else if (kind == QLatin1String("text")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
        }
        const PrintTemplate t =
            parseTemplate(page(QStringLiteral("<background src=\"scan.png\" w=\"216\" preview=\"true\"/>\n"
                                              "<band type=\"detail\" height=\"12\">\n<image w=\"20\" h=\"10\" src=\"scan.png\"/>"
                                              "<text y=\"10\" w=\"50\" h=\"2\">[品名]</text></band>")),
                          QStringLiteral("2002.xml"));
        const LaidOutDocument doc = layoutPrint(t, billRows(2), QStringLiteral("2002.xml"), dir.path());
        QCOMPARE(doc.warnings.size(), 2);
        QVERIFY2(doc.warnings.at(0).startsWith(QStringLiteral("模板 2002.xml：底图不能使用：")) && doc.warnings.at(0).contains(reason),
                 qPrintable(doc.warnings.join(QLatin1Char('\n'))));
        QVERIFY2(doc.warnings.at(1).startsWith(QStringLiteral("模板 2002.xml 第 4 行：")) && doc.warnings.at(1).contains(reason),
                 qPrintable(doc.warnings.join(QLatin1Char('\n'))));
        QVERIFY(doc.background.path.isEmpty());
        QCOMPARE(allTexts(doc), (QStringList{QStringLiteral("苹果"), QStringLiteral("苹果")}));
        for (const PageItem &i : doc.pages.first().items)
            QVERIFY(i.kind != ElementKind::Image);
    }

    // A sound picture is read once and handed to the drawing with its size from the header.
    void soundPictureIsReadOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logo.png"));
        const QByteArray png =
            QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(png);
        f.close();
        int w = 0, h = 0;
        QVERIFY(imagePixelSize(png, &w, &h));
        QCOMPARE(QSize(w, h), QSize(1, 1));
        const PrintTemplate t = parseTemplate(
            page(QStringLiteral("<background src=\"logo.png\" w=\"216\"/><band type=\"detail\" height=\"12\"><image w=\"20\" h=\"10\" "
                                "src=\"logo.png\"/></band>")),
            QStringLiteral("2002.xml"));
        const LaidOutDocument doc = layoutPrint(t, billRows(2), QStringLiteral("2002.xml"), dir.path());
        QCOMPARE(doc.warnings, QStringList());
        QCOMPARE(doc.background.data, png);
        // The drawing uses these bytes: the file may go away after the layout.
        QVERIFY(QFile::remove(path));
        int images = 0;
        for (const PageItem &i : doc.pages.first().items) {
            if (i.kind == ElementKind::Image) {
                QCOMPARE(i.imageData, png);
                ++images;
            }
        }
        QCOMPARE(images, 2);
    }

    // A user's template that is a pipe is refused at once, never waited on.
    void templateFileThatIsAPipeIsRefused()
    {
        QTemporaryDir dir;
        const QString appDir = dir.path() + QLatin1Char('/');
        QVERIFY(QDir().mkpath(templateFolder(appDir)));
        const QString path = templateFolder(appDir) + QStringLiteral("2002.xml");
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        try {
            loadTemplate(appDir, QStringLiteral("2002"));
            QFAIL("a pipe was read as a template");
        } catch (const TemplateError &e) {
            QCOMPARE(e.file(), QDir::toNativeSeparators(path));
            QVERIFY2(e.reason().contains(QStringLiteral("不是普通文件")), qPrintable(e.message()));
        }
    }
};

VELMORA_TEST(TestHostileTemplates)
#include "tst_hostile_templates.moc"
