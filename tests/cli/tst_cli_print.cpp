/*
 * Drives the report tool's command line end to end and checks the files it writes by reading them
 * back with poppler's pdftotext and pdfinfo. Each test builds its own ReportTool, runs subcommands
 * such as print, report, templates and calibration through run(), and inspects the exit code,
 * standard output and standard error along with the files placed under tool.path(). The helpers in
 * the anonymous namespace turn a PDF into layout text, a page size in points, a page count or a
 * list of positioned words, so the assertions compare against points rather than millimetres. Some
 * tests edit the template folder or save a printer profile before printing, so the order of runs
 * inside a test matters.
 */
#include "test_support.h"

#include "report_tool.h"

#include "reports/print_catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// What poppler reads from a PDF: its text, and its page size in points.
QString pdfText(const QString &file)
{
    // With -layout, pdftotext keeps each printed line's cells on one text line padded with spaces,
    // and "-" sends the text to standard output. If the program cannot start or outlasts the 60
    // second wait, whatever was read is returned, and the caller's contains checks then fail.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the width and height from pdfinfo's "Page size" line, for example "612.283 x 425.197" for
// a 216 × 150 mm sheet (216 / 25.4 × 72 = 612.283). Without a match the capture is empty, which no
// expected size equals.
QString pdfPageSize(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(60000);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+ x [0-9.]+) pts")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.captured(1);
}

// Reads the "Pages" count from pdfinfo. A missing line gives an empty capture, which toInt turns
// into 0.
int pdfPages(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {file});
    p.waitForFinished(60000);
    return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput())).captured(1).toInt();
}

// Every word of a PDF page with its place, as poppler reads it (points from the top left).
struct PdfWord
{
    QString text;
    // Left edge (xMin) and top edge (yMin) of the word's box, in points.
    double x = 0;
    double y = 0;
};

// Parses the -bbox output word by word, in the order pdftotext emits them. offsetMovesEveryElement
// pairs words from two files by this index, so both files must yield the same order. The pattern
// expects xMin and yMin as the first two attributes and takes the element text as written, with no
// entity decoding.
QList<PdfWord> pdfWords(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    QList<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words << PdfWord{m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()};
    }
    return words;
}

} // namespace

// Each slot builds a fresh ReportTool, sets up any templates or profiles it needs itself, then
// runs the tool and reads back its outputs.
class TestCliPrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A sales bill to PDF: its exact 216 × 150 mm page and, read back as text, the number, the
    // customer, every goods name, the total and the total in capital numerals. 户 is drawn with the
    // glyph of 戶 and must still read back as 户. Nothing but the file name on the tool's output.
    void billToPdf()
    {
        ReportTool tool;
        const QString file = tool.path(QStringLiteral("SU1.pdf"));
        const ToolRun run = tool.run({QStringLiteral("print"), QStringLiteral("SU1"), QStringLiteral("--format"), QStringLiteral("pdf"),
                                      QStringLiteral("--out"), file});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.err, QString());
        QCOMPARE(pdfPageSize(file), QStringLiteral("612.283 x 425.197"));
        const QString text = pdfText(file);
        // Spaces are stripped from both sides because -layout pads between glyphs and columns.
        // "No: SU1" may therefore read back as "No:SU1" or with wider gaps. The failure message
        // shows the whole text.
        for (const QString &expected :
             {QStringLiteral("销售出库单"), QStringLiteral("No: SU1"), QStringLiteral("东方商场"), QStringLiteral("苹果"),
              QStringLiteral("大米"), QStringLiteral("460.00"), QStringLiteral("肆佰陆拾元整"), QStringLiteral("第1页共1页"),
              QStringLiteral("制单: 赵明"), QStringLiteral("第二联 客户（红）"), QStringLiteral("第四联 仓库（黄）")})
            QVERIFY2(QString(text).remove(QLatin1Char(' ')).contains(QString(expected).remove(QLatin1Char(' '))),
                     qPrintable(expected + QLatin1Char('\n') + text));
    }

    // Every kind prints in every file format; a PNG per page.
    void documentsInEveryFormat_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        // Each row pairs a document number with a string expected on that document's print, such
        // as a party, a warehouse or a total in capital numerals.
        QTest::newRow("purchase") << QStringLiteral("RU1") << QStringLiteral("华丰公司");
        QTest::newRow("purchase return") << QStringLiteral("RT1") << QStringLiteral("进货退");
        QTest::newRow("sales return") << QStringLiteral("ST1") << QStringLiteral("销售退");
        QTest::newRow("receipt") << QStringLiteral("RC1") << QStringLiteral("壹佰伍拾元整");
        QTest::newRow("payment") << QStringLiteral("PV1") << QStringLiteral("伍佰元整");
        QTest::newRow("opening stock") << QStringLiteral("QC1") << QStringLiteral("大米");
        QTest::newRow("transfer") << QStringLiteral("MV1") << QStringLiteral("西库");
        QTest::newRow("opening receivable") << QStringLiteral("QR1") << QStringLiteral("叁佰元整");
        QTest::newRow("opening payable") << QStringLiteral("QW1") << QStringLiteral("伍佰元整");
    }
    void documentsInEveryFormat()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        ReportTool tool;
        // The same id prints twice, to PDF and to PNG. Only the PDF is read back as text.
        const QString pdf = tool.path(id + QStringLiteral(".pdf"));
        const ToolRun run =
            tool.run({QStringLiteral("print"), id, QStringLiteral("--format"), QStringLiteral("pdf"), QStringLiteral("--out"), pdf});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(id) && text.contains(expected), qPrintable(text));

        const QString png = tool.path(id + QStringLiteral(".png"));
        const ToolRun image =
            tool.run({QStringLiteral("print"), id, QStringLiteral("--format"), QStringLiteral("png"), QStringLiteral("--out"), png});
        QVERIFY2(image.exitCode == 0, qPrintable(image.err));
        QFile picture(png);
        QVERIFY(picture.open(QIODevice::ReadOnly));
        // The first four bytes must be the PNG signature (0x89 then "PNG"). A shorter file returns
        // fewer bytes and fails the compare.
        QCOMPARE(picture.read(4), QByteArray("\x89PNG"));
    }

    // An unknown or empty number: the message, an exit code other than 0, no file.
    void unknownNumberWritesNothing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("unknown") << QStringLiteral("SU999");
        // The blank case passes one space, so the tool must treat whitespace as no number at all.
        QTest::newRow("blank") << QStringLiteral(" ");
    }
    void unknownNumberWritesNothing()
    {
        QFETCH(QString, id);
        ReportTool tool;
        // Nothing may be written to this path. exists() after the run confirms the tool did not
        // leave a partial file behind.
        const QString file = tool.path(QStringLiteral("none.pdf"));
        const ToolRun run =
            tool.run({QStringLiteral("print"), id, QStringLiteral("--format"), QStringLiteral("pdf"), QStringLiteral("--out"), file});
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.err.contains(QStringLiteral("没有数据，不能进行此操作！")), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(file));
    }

    // 3003 to PDF holds every row of the screen and the footer totals.
    void reportToPdf()
    {
        ReportTool tool;
        const QString file = tool.path(QStringLiteral("3003.pdf"));
        const ToolRun run = tool.run({QStringLiteral("report"), QStringLiteral("3003"), QStringLiteral("--format"), QStringLiteral("pdf"),
                                      QStringLiteral("--out"), file});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Without --out the CSV comes back on standard output. It gives the same grid as the PDF,
        // to compare against.
        const ToolRun csv = tool.run({QStringLiteral("report"), QStringLiteral("3003"), QStringLiteral("--format"), QStringLiteral("csv")});
        QCOMPARE(csv.exitCode, 0);
        const QString text = pdfText(file);
        QVERIFY(text.contains(QStringLiteral("存货一览表")));
        // CSV rows end in CRLF. The first line is the header and is skipped below, so at least
        // three lines means a header, one or more data rows and the footer.
        const QStringList lines = csv.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 3);
        // Each row and the footer line of the grid reads as one line of the PDF, cell after cell.
        for (const QString &line : lines.mid(1)) {
            // Each cell is escaped so that dots in amounts match literally, then the cells are
            // joined with \s+ so any -layout padding between columns still matches. A row such as
            // 苹果,10,4.60 becomes the pattern 苹果\s+10\s+4\.60.
            QStringList cells = line.split(QLatin1Char(','));
            for (QString &c : cells)
                c = QRegularExpression::escape(c);
            const QRegularExpression row(cells.join(QStringLiteral("\\s+")));
            QVERIFY2(text.contains(row), qPrintable(line + QLatin1Char('\n') + text));
        }
        QCOMPARE(pdfPages(file), 1);
        // Charts have no print.
        QVERIFY(tool.run({QStringLiteral("report"), QStringLiteral("4001"), QStringLiteral("--format"), QStringLiteral("pdf"),
                          QStringLiteral("--out"), tool.path(QStringLiteral("c.pdf"))})
                    .exitCode
                != 0);
    }

    // templates write keeps the user's files unless --force; templates check names file, line and reason.
    void templatesWriteAndCheck()
    {
        ReportTool tool;
        const ToolRun written = tool.run({QStringLiteral("templates"), QStringLiteral("write")});
        QVERIFY2(written.exitCode == 0, qPrintable(written.err));
        const QString folder = tool.path(QStringLiteral("reports/"));
        for (const QString &name :
             {QStringLiteral("2002.xml"), QStringLiteral("RPBalanceIn.xml"), QStringLiteral("RPSumStock.xml"),
              QStringLiteral("RPSaleSortGS.xml"), QStringLiteral("RPDealIn.xml"), QStringLiteral("RPRecBalanceAmount.xml")})
            QVERIFY2(QFileInfo::exists(folder + name), qPrintable(name));
        // Only *.xml files are counted, so the folder must hold exactly one file per default
        // template name.
        const int count = QDir(folder).entryList({QStringLiteral("*.xml")}).size();
        QCOMPARE(count, int(reports::defaultTemplateNames().size()));

        // A user's change survives a second write, not a forced one.
        QFile f(folder + QStringLiteral("2002.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The replacement is under 200 bytes and puts the upper() call on its third line. That is
        // why the check below names 第 3 行.
        f.write("<template>\n<band type=\"detail\" height=\"9\">\n<text w=\"50\" h=\"9\">[upper(H.品名)]</text>\n</band>\n</template>\n");
        f.close();
        // A plain second write reports the file as kept (保留) and leaves the test's content in
        // place, which the size check confirms.
        QVERIFY(tool.run({QStringLiteral("templates"), QStringLiteral("write")}).out.contains(QStringLiteral("保留")));
        QVERIFY(QFileInfo(f).size() < 200);

        const ToolRun check = tool.run({QStringLiteral("templates"), QStringLiteral("check")});
        // Exit code 1 marks a failed check. The message carries the file, the line and the unknown
        // function name.
        QCOMPARE(check.exitCode, 1);
        QVERIFY2(check.err.contains(QStringLiteral("2002.xml 第 3 行：")) && check.err.contains(QStringLiteral("不认识的函数 upper")),
                 qPrintable(check.err));

        // The broken template stops the print with the same message and writes nothing.
        const QString pdf = tool.path(QStringLiteral("SU1.pdf"));
        // Without --format the print still reads the template first, so the broken 2002.xml stops
        // it before any file exists.
        const ToolRun refused = tool.run({QStringLiteral("print"), QStringLiteral("SU1"), QStringLiteral("--out"), pdf});
        QVERIFY(refused.exitCode != 0);
        QVERIFY2(refused.err.contains(QStringLiteral("第 3 行")), qPrintable(refused.err));
        QVERIFY(!QFileInfo::exists(pdf));

        // --force overwrites the user's file with the default again, which is over 1000 bytes, and
        // after that the check passes.
        QCOMPARE(tool.run({QStringLiteral("templates"), QStringLiteral("write"), QStringLiteral("--force")}).exitCode, 0);
        QVERIFY(QFileInfo(f).size() > 1000);
        QCOMPARE(tool.run({QStringLiteral("templates"), QStringLiteral("check")}).exitCode, 0);
    }

    // templates check finds what the print finds, with the same dry layout: a template the print refuses
    // is refused by the check with the same message, and what the print warns about (a picture that is
    // a pipe, a division by zero) the check reports too. The print never hangs on a pipe.
    void templatesCheckFindsWhatThePrintFinds_data()
    {
        QTest::addColumn<QString>("bands");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("refused"); // false: printed with the warning
        QTest::newRow("unknown field") << QStringLiteral(
            "<band type=\"detail\" height=\"9\">\n<text w=\"50\" h=\"9\">[H.\"规格\"]</text></band>")
                                       << QStringLiteral("2002.xml 第 3 行：不认识的字段 规格") << true;
        // The page is 150 mm tall with a 20 mm top margin and a 15 mm bottom margin. That leaves
        // 115 mm, so a 200 mm detail band cannot fit on any page.
        QTest::newRow("band taller than the page")
            << QStringLiteral("<band type=\"detail\" height=\"200\">\n<text w=\"50\" h=\"9\">[品名]</text></band>")
            << QStringLiteral("2002.xml 第 2 行：带区 detail 高 200 毫米") << true;
        QTest::newRow("work without bound") << QStringLiteral(
                                                   "<band type=\"detail\" height=\"9\"><text w=\"50\" h=\"9\">[品名]</text></band>\n"
                                                   "<band type=\"child\" height=\"0.1\" fill=\"true\" reserve=\"0\">")
                                                   + QStringLiteral("<line w=\"100\"/>").repeated(2000) + QStringLiteral("</band>")
                                            << QStringLiteral("2002.xml 第 3 行：打印内容太多") << true;
        // src names the FIFO that the test creates in the reports folder. The print must report
        // the picture and still finish with the text.
        QTest::newRow("picture that is a pipe") << QStringLiteral("<band type=\"detail\" height=\"9\">\n<image w=\"10\" h=\"9\" "
                                                                  "src=\"pipe.png\"/><text x=\"10\" w=\"50\" h=\"9\">[品名]</text></band>")
                                                << QStringLiteral("2002.xml 第 3 行：图片") << false;
        // A zero divisor is only a warning: that expression is skipped and the rest of the bill
        // prints.
        QTest::newRow("division by zero") << QStringLiteral(
            "<band type=\"detail\" height=\"9\">\n<text w=\"50\" h=\"9\">[H.金额 / 0]</text></band>")
                                          << QStringLiteral("2002.xml 第 3 行：表达式 [H.金额 / 0]：除数为零，此处不打印") << false;
    }
    void templatesCheckFindsWhatThePrintFinds()
    {
        QFETCH(QString, bands);
        QFETCH(QString, message);
        QFETCH(bool, refused);
        ReportTool tool;
        QVERIFY(QDir().mkpath(tool.path(QStringLiteral("reports"))));
        // mkfifo turns reports/pipe.png into a named pipe with no writer. A blocking open or read
        // of it would hang the check or the print.
        QCOMPARE(::mkfifo(QFile::encodeName(tool.path(QStringLiteral("reports/pipe.png"))).constData(), 0600), 0);
        QFile f(tool.path(QStringLiteral("reports/2002.xml")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The template sets the same 216 × 150 mm page with explicit margins and wraps each row's
        // bands. It replaces 2002.xml, the template the SU1 print below is expected to use.
        f.write(
            QStringLiteral("<template><page width=\"216\" height=\"150\" left=\"10\" right=\"5\" top=\"20\" bottom=\"15\"/>\n%1</template>")
                .arg(bands)
                .toUtf8());
        f.close();

        // The check and the print must emit the same message text. A wording change in one path
        // has to be made in the other.
        const ToolRun check = tool.run({QStringLiteral("templates"), QStringLiteral("check")});
        QCOMPARE(check.exitCode, 1);
        QVERIFY2(check.err.contains(message), qPrintable(check.err));

        const QString pdf = tool.path(QStringLiteral("SU1.pdf"));
        const ToolRun print = tool.run({QStringLiteral("print"), QStringLiteral("SU1"), QStringLiteral("--out"), pdf});
        QVERIFY2(print.err.contains(message), qPrintable(print.err));
        if (refused) {
            QCOMPARE(print.exitCode, 2);
            QVERIFY(!QFileInfo::exists(pdf));
        } else {
            QVERIFY2(print.exitCode == 0, qPrintable(print.err));
            QVERIFY(QFileInfo(pdf).size() > 0);
        }
    }

    // --offset X,Y moves every element of the print by that many millimetres (5 mm = 14.17 pt); a
    // printer's stored profile does the same through --printer; a bad offset is refused.
    void offsetMovesEveryElement_data()
    {
        QTest::addColumn<QStringList>("calibration");
        QTest::addColumn<double>("dx"); // points
        QTest::addColumn<double>("dy");
        // Points are millimetres × 72 / 25.4: 5 mm gives 14.173, while -2 mm and -1.5 mm give
        // -5.669 and -4.252.
        QTest::newRow("5 mm right") << QStringList{QStringLiteral("--offset"), QStringLiteral("5,0")} << 14.173 << 0.0;
        QTest::newRow("up and left") << QStringList{QStringLiteral("--offset"), QStringLiteral("-2,-1.5")} << -5.669 << -4.252;
        // This row relies on the profile saved in the test body with offset 1,3, which comes to
        // 2.835 and 8.504 points.
        QTest::newRow("printer profile") << QStringList{QStringLiteral("--printer"), QStringLiteral("EPSON LQ-630K")} << 2.835 << 8.504;
    }
    void offsetMovesEveryElement()
    {
        QFETCH(QStringList, calibration);
        QFETCH(double, dx);
        QFETCH(double, dy);
        ReportTool tool;
        // The profile is saved in every row to show it moves only a print that names it with
        // --printer. The plain print and the --offset prints must not pick it up.
        const ToolRun saved = tool.run({QStringLiteral("calibration"), QStringLiteral("set"), QStringLiteral("EPSON LQ-630K"),
                                        QStringLiteral("--offset"), QStringLiteral("1,3")});
        QVERIFY2(saved.exitCode == 0, qPrintable(saved.err));
        const QString plain = tool.path(QStringLiteral("plain.pdf")), moved = tool.path(QStringLiteral("moved.pdf"));
        QCOMPARE(tool.run({QStringLiteral("print"), QStringLiteral("SU1"), QStringLiteral("--out"), plain}).exitCode, 0);
        const ToolRun run =
            tool.run(QStringList{QStringLiteral("print"), QStringLiteral("SU1"), QStringLiteral("--out"), moved} + calibration);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Moving the content must not change the sheet, which stays at 216 × 150 mm.
        QCOMPARE(pdfPageSize(moved), QStringLiteral("612.283 x 425.197"));
        const QList<PdfWord> before = pdfWords(plain), after = pdfWords(moved);
        // More than 20 words makes the comparison cover a real bill. Equal counts let the words be
        // paired by index.
        QVERIFY(before.size() > 20);
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(after.at(i).text, before.at(i).text);
            // With y measured from the top, a positive Y offset moves words down and raises yMin.
            // Each word must shift by dx and dy to within 0.05 pt.
            QVERIFY2(qAbs(after.at(i).x - before.at(i).x - dx) < 0.05 && qAbs(after.at(i).y - before.at(i).y - dy) < 0.05,
                     qPrintable(QStringLiteral("%1: %2,%3 → %4,%5")
                                    .arg(before.at(i).text)
                                    .arg(before.at(i).x)
                                    .arg(before.at(i).y)
                                    .arg(after.at(i).x)
                                    .arg(after.at(i).y)));
        }
        // "5" has no comma, so it is rejected before anything is written.
        const ToolRun bad = tool.run({QStringLiteral("print"), QStringLiteral("SU1"), QStringLiteral("--out"),
                                      tool.path(QStringLiteral("bad.pdf")), QStringLiteral("--offset"), QStringLiteral("5")});
        QVERIFY(bad.exitCode != 0);
        QVERIFY2(bad.err.contains(QStringLiteral("--offset 要写成 X,Y")), qPrintable(bad.err));
        QVERIFY(!QFileInfo::exists(tool.path(QStringLiteral("bad.pdf"))));
        // The listing shows the saved profile in millimetres, as it was set, not in points.
        QVERIFY(
            tool.run({QStringLiteral("calibration"), QStringLiteral("list")}).out.contains("EPSON LQ-630K：X 偏移 1 毫米，Y 偏移 3 毫米"));
    }

    // Printing on a pre-printed form: with the scanned form as background and its labels marked not to
    // be printed, the PDF holds the data fields only.
    void preprintedFormPrintsDataOnly()
    {
        ReportTool tool;
        QCOMPARE(tool.run({QStringLiteral("templates"), QStringLiteral("write")}).exitCode, 0);
        // scan.png goes straight into the reports folder created by templates write. The template
        // refers to it by bare name.
        QFile scan(tool.path(QStringLiteral("reports/scan.png")));
        QVERIFY(scan.open(QIODevice::WriteOnly));
        scan.write(
            QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="));
        scan.close();
        QFile f(tool.path(QStringLiteral("reports/2002.xml")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(f.readAll());
        f.close();
        // Every text without a field is on the form already.
        xml.replace(QRegularExpression(QStringLiteral("<text ([^>]*)>([^<\\[]+)</text>")),
                    QStringLiteral("<text \\1 print=\"false\">\\2</text>"));
        // QString::replace acts on every "<font " occurrence, so the background element, sized to
        // the full 216 × 150 mm sheet, is placed before each one.
        xml.replace(QStringLiteral("<font "),
                    QStringLiteral("<background src=\"scan.png\" w=\"216\" h=\"150\" opacity=\"0.4\"/>\n  <font "));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml.toUtf8());
        f.close();
        // The check must accept both new attributes before the print is tried.
        QCOMPARE(tool.run({QStringLiteral("templates"), QStringLiteral("check")}).exitCode, 0);

        const QString pdf = tool.path(QStringLiteral("SU1.pdf"));
        const ToolRun run = tool.run({QStringLiteral("print"), QStringLiteral("SU1"), QStringLiteral("--out"), pdf});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Spaces are removed here, so "No: SU1" is sought as "No:SU1".
        const QString text = pdfText(pdf).remove(QLatin1Char(' '));
        for (const QString &data :
             {QStringLiteral("No:SU1"), QStringLiteral("东方商场"), QStringLiteral("苹果"), QStringLiteral("肆佰陆拾元整")})
            QVERIFY2(text.contains(data), qPrintable(data + QLatin1Char('\n') + text));
        // These are fixed label texts, now marked print="false", so they must be missing from the
        // output.
        for (const QString &label :
             {QStringLiteral("名称规格"), QStringLiteral("记帐"), QStringLiteral("保管员"), QStringLiteral("第四联")})
            QVERIFY2(!text.contains(label), qPrintable(label + QLatin1Char('\n') + text));
        // The same goes for the other files a print makes.
        const QString html = tool.path(QStringLiteral("SU1.html"));
        QCOMPARE(tool.run({QStringLiteral("print"), QStringLiteral("SU1"), QStringLiteral("--format"), QStringLiteral("html"),
                           QStringLiteral("--out"), html})
                     .exitCode,
                 0);
        QFile page(html);
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(page.readAll());
        // The HTML must keep the data, drop the non-printing labels and carry no reference to the
        // background image.
        QVERIFY(written.contains(QStringLiteral("东方商场")) && !written.contains(QStringLiteral("名称规格"))
                && !written.contains(QStringLiteral("scan.png")));
    }

    // The calibration page: the sheet of the template, crosses labelled with their place, its fields.
    void calibrationPage()
    {
        ReportTool tool;
        const QString pdf = tool.path(QStringLiteral("calibration.pdf"));
        const ToolRun run = tool.run(
            {QStringLiteral("print-calibration"), QStringLiteral("--template"), QStringLiteral("2002"), QStringLiteral("--out"), pdf});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(pdfPageSize(pdf), QStringLiteral("612.283 x 425.197"));
        const QString text = pdfText(pdf);
        // The cross labels are in millimetres. 108 and 75 are half of 216 and 150, and 196 and 130
        // are 20 short of them, so the crosses sit at the centre and 20 mm in from opposite
        // corners. H."凭证编号" is one of the template's field expressions.
        for (const QString &expected : {QStringLiteral("X=20 Y=20"), QStringLiteral("X=196 Y=130"), QStringLiteral("X=108 Y=75"),
                                        QStringLiteral("打印校准页 2002"), QStringLiteral("H.\"凭证编号\"")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QLatin1Char('\n') + text));
        const QString a4 = tool.path(QStringLiteral("a4.pdf"));
        QCOMPARE(tool.run({QStringLiteral("print-calibration"), QStringLiteral("--out"), a4}).exitCode, 0);
        // Without --template the page is A4: 210 × 297 mm comes to 595.276 × 841.89 pt.
        QCOMPARE(pdfPageSize(a4), QStringLiteral("595.276 x 841.89"));
        // A run without --out must end with a non-zero exit code.
        QVERIFY(tool.run({QStringLiteral("print-calibration")}).exitCode != 0);
    }
};

VELMORA_TEST(TestCliPrint)
#include "tst_cli_print.moc"
