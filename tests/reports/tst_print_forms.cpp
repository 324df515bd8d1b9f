/*
 * Checks printing on pre-printed continuous forms. It covers a template's form attributes (rows
 * per detail band, a background scan, the per-element print flag) and their errors, and the layout
 * of forms that hold a fixed number of lines. It also covers printer calibration by offset and
 * scale with per-printer profiles in an ini file, the parsing of typed offsets, and the
 * calibration page. formTemplate builds one 二等分 template into which each test injects detail-band
 * attributes and extra XML, and formData fills it with goods lines. goodsOn, emptyLinesOn and
 * itemWithText read the laid-out pages back for the comparisons.
 */
#include "test_support.h"

#include "app/clock.h"
#include "app/ini_file.h"
#include "reports/print_calibration.h"
#include "reports/print_catalogue.h"
#include "reports/print_layout.h"
#include "reports/print_template.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::reports;
using namespace velmora::test;

namespace {

// A bill form of `lines` goods lines: number, goods name, amount and the total on every row.
PrintData formData(int lines)
{
    PrintData d;
    d.dataSet = QStringLiteral("H");
    d.title = QStringLiteral("销售出库单");
    d.rows = ReportResult(2002, d.title,
                          {{QStringLiteral("凭证编号"), ColumnType::Text},
                           {QStringLiteral("品名"), ColumnType::Text},
                           {QStringLiteral("金额"), ColumnType::Number},
                           {QStringLiteral("总金额"), ColumnType::Number}});
    // Goods are numbered 货品1 upward and each amount is 10. Every row carries the total 10 × lines,
    // so for 3 lines the footer reads 合计 30.
    for (int i = 0; i < lines; ++i) {
        const int r = d.rows.appendRow();
        d.rows.setText(r, 0, QStringLiteral("SU2601010001"));
        d.rows.setText(r, 1, QStringLiteral("货品%1").arg(i + 1));
        d.rows.setNumber(r, 2, 10);
        d.rows.setNumber(r, 3, 10.0 * lines);
    }
    return d;
}

// 二等分 continuous form, 241 × 139.7 mm: a header with a pre-printed label, 8 mm lines, empty ruled
// lines, the total and the page number.
QByteArray formTemplate(const QString &detailAttributes, const QString &extra = QString())
{
    // %1 lands inside the detail band's opening tag and %2 right after the page element.
    // QString::arg with two strings fills both in one pass, so text given for %1 is not scanned
    // again for %2. The header repeats on each form and holds a label with print="false". The
    // child band's fill lines are empty, fully framed texts.
    return QStringLiteral(
               "<template><page size=\"二等分\" left=\"10\" right=\"10\" top=\"10\" bottom=\"10\"/>%2"
               "<band type=\"header\" height=\"20\" repeat=\"true\">"
               "<text x=\"0\" y=\"0\" w=\"40\" h=\"8\" print=\"false\">购货单位</text>"
               "<text x=\"40\" y=\"0\" w=\"80\" h=\"8\">No: [H.\"凭证编号\"]</text></band>"
               "<band type=\"detail\" height=\"8\" %1><text x=\"0\" y=\"0\" w=\"60\" h=\"8\">[H.\"品名\"]</text></band>"
               "<band type=\"child\" height=\"8\" fill=\"true\" reserve=\"16\"><text x=\"0\" y=\"0\" w=\"60\" h=\"8\" "
               "frame=\"all\"></text></band>"
               "<band type=\"footer\" height=\"8\"><text x=\"0\" y=\"0\" w=\"80\" h=\"8\">合计 [H.\"总金额\"]</text></band>"
               "<band type=\"pageFooter\" height=\"8\"><text x=\"0\" y=\"0\" w=\"80\" h=\"8\">第 [Page] 页 共 [Pages] 页</text></band>"
               "</template>")
        .arg(detailAttributes, extra)
        .toUtf8();
}

// Returns the goods names on a page in item order, picked by their 货品 prefix.
QStringList goodsOn(const LaidOutPage &page)
{
    QStringList out;
    for (const PageItem &i : page.items) {
        if (i.text.startsWith(QStringLiteral("货品")))
            out << i.text;
    }
    return out;
}

// Counts empty texts with a full frame, which in formTemplate are only the child band's fill
// lines. The detail text has no frame and is never counted.
int emptyLinesOn(const LaidOutPage &page)
{
    int n = 0;
    for (const PageItem &i : page.items)
        n += i.kind == ElementKind::Text && i.text.isEmpty() && i.frame == FrameAll ? 1 : 0;
    return n;
}

// Returns the first item with exactly this text, or null. The pointer points into page.items, so
// it is valid only while that page lives.
const PageItem *itemWithText(const LaidOutPage &page, const QString &text)
{
    for (const PageItem &i : page.items) {
        if (i.text == text)
            return &i;
    }
    return nullptr;
}

} // namespace

class TestPrintForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The attributes of pre-printed forms are read, written and read back unchanged; a template
    // without them reads with every element printed, no background and no row limit.
    void formAttributesRoundTrip_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("rowsPerPage");
        QTest::addColumn<QString>("background");
        QTest::addColumn<double>("opacity");
        // A template with neither attribute reads with no row limit, no background file and an
        // opacity of 0.5.
        QTest::newRow("old template") << QString() << QString() << 0 << QString() << 0.5;
        QTest::newRow("rows per form") << QStringLiteral("rows=\"5\"") << QString() << 5 << QString() << 0.5;
        QTest::newRow("background")
            << QString()
            << QStringLiteral(
                   "<background src=\"scan/二等分.png\" x=\"1.5\" y=\"-0\" w=\"241\" h=\"139.7\" opacity=\"0.35\" preview=\"true\"/>")
            << 0 << QStringLiteral("scan/二等分.png") << 0.35;
        // Without an opacity attribute, the background still reads with 0.5.
        QTest::newRow("background without height")
            << QStringLiteral("rows=\"12\"") << QStringLiteral("<background src=\"form.jpg\" w=\"200\"/>") << 12
            << QStringLiteral("form.jpg") << 0.5;
    }
    void formAttributesRoundTrip()
    {
        QFETCH(QString, detail);
        QFETCH(QString, extra);
        QFETCH(int, rowsPerPage);
        QFETCH(QString, background);
        QFETCH(double, opacity);
        const PrintTemplate t = parseTemplate(formTemplate(detail, extra), QStringLiteral("form.xml"));
        // The 二等分 preset gives the page 241 × 139.7 mm.
        QCOMPARE(t.page.widthMm, 241.0);
        QCOMPARE(t.page.heightMm, 139.7);
        QCOMPARE(t.band(BandKind::Detail)->rowsPerPage, rowsPerPage);
        QCOMPARE(t.background.file, background);
        QCOMPARE(t.background.opacity, opacity);
        // The pre-printed label is designed but not printed; the data field is printed.
        QCOMPARE(t.band(BandKind::Header)->elements.at(0).print, false);
        QCOMPARE(t.band(BandKind::Header)->elements.at(1).print, true);
        const QByteArray written = writeTemplate(t);
        QCOMPARE(parseTemplate(written, QStringLiteral("form.xml")), t);
        // Writing the read-back template yields the same bytes, so a second save changes nothing.
        QCOMPARE(writeTemplate(parseTemplate(written, QStringLiteral("form.xml"))), written);
    }

    void formAttributeErrors_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("reason");
        QTest::newRow("rows not a number") << QStringLiteral("rows=\"five\"") << QString()
                                           << QStringLiteral("rows 应是 0 到 1000 的整数：five");
        QTest::newRow("negative rows") << QStringLiteral("rows=\"-1\"") << QString() << QStringLiteral("rows 应是 0 到 1000 的整数：-1");
        QTest::newRow("background without file")
            << QString() << QStringLiteral("<background w=\"10\"/>") << QStringLiteral("<background> 需要 src 属性");
        QTest::newRow("invisible background") << QString() << QStringLiteral("<background src=\"a.png\" opacity=\"0\"/>")
                                              << QStringLiteral("opacity 应在 0.05 与 1 之间：0");
        // The injected text closes the detail band's tag early and adds a further text with
        // print="sometimes" whose text is x.
        QTest::newRow("print flag") << QStringLiteral("><text print=\"sometimes\">x</text") << QString()
                                    << QStringLiteral("属性 print 应是 true 或 false：sometimes");
    }
    void formAttributeErrors()
    {
        QFETCH(QString, detail);
        QFETCH(QString, extra);
        QFETCH(QString, reason);
        // The reason text is compared exactly, so these rows also pin the error messages.
        try {
            parseTemplate(formTemplate(detail, extra), QStringLiteral("form.xml"));
            QFAIL("a broken template was read");
        } catch (const TemplateError &e) {
            QCOMPARE(e.reason(), reason);
        }
        // Rows per form belong to the detail band only.
        QVERIFY_THROWS_EXCEPTION(TemplateError,
                                 parseTemplate("<template><band type=\"footer\" rows=\"3\"/></template>", QStringLiteral("f.xml")));
    }

    // Elements marked not to be printed are laid out (the preview may show them) but never reach the
    // paper or a file.
    void unprintedElementsStayOffThePaper()
    {
        const PrintTemplate t = parseTemplate(formTemplate(QString()), QStringLiteral("form.xml"));
        // Two lines keep everything on one form.
        const LaidOutDocument doc = layoutPrint(t, formData(2), QStringLiteral("form.xml"));
        const PageItem *label = itemWithText(doc.pages.first(), QStringLiteral("购货单位"));
        QVERIFY(label);
        // The label is still laid out but flagged as not printed.
        QCOMPARE(label->printed, false);
        QCOMPARE(itemWithText(doc.pages.first(), QStringLiteral("No: SU2601010001"))->printed, true);
        // printedItemsOnly drops unprinted items. The label is the only one on the first form, so
        // exactly one item goes.
        const LaidOutDocument paper = printedItemsOnly(doc);
        QVERIFY(!itemWithText(paper.pages.first(), QStringLiteral("购货单位")));
        QVERIFY(itemWithText(paper.pages.first(), QStringLiteral("No: SU2601010001")));
        QCOMPARE(paper.pages.first().items.size(), doc.pages.first().items.size() - 1);
    }

    // A form holds a fixed number of lines: the rest continue on the next form, under the same header,
    // each form ruled down to its number of lines; the total only on the last form.
    void rowsPerForm_data()
    {
        QTest::addColumn<int>("rowsPerPage");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<int>>("goodsPerPage");
        QTest::addColumn<QList<int>>("emptyPerPage");
        // 139.7 mm form, 10 mm margins: header 20, page footer 8 → 91.7 mm for 8 mm lines and the footer.
        QTest::newRow("no limit, fits") << 0 << 3 << QList<int>{3} << QList<int>{7};
        QTest::newRow("no limit, overflows") << 0 << 12 << QList<int>{11, 1} << QList<int>{0, 9};
        // With a limit, each form is ruled down to exactly that many lines: 3 goods plus 2 empty
        // make 5, and a last form with one line gets 4 empty.
        QTest::newRow("five a form, fewer") << 5 << 3 << QList<int>{3} << QList<int>{2};
        QTest::newRow("five a form, exactly") << 5 << 5 << QList<int>{5} << QList<int>{0};
        QTest::newRow("five a form, one more") << 5 << 6 << QList<int>{5, 1} << QList<int>{0, 4};
        QTest::newRow("five a form, three forms") << 5 << 11 << QList<int>{5, 5, 1} << QList<int>{0, 0, 4};
        // No rows still give one form, ruled with all five empty lines, with neither the number
        // nor a total.
        QTest::newRow("no lines") << 5 << 0 << QList<int>{0} << QList<int>{5};
    }
    void rowsPerForm()
    {
        QFETCH(int, rowsPerPage);
        QFETCH(int, lines);
        QFETCH(QList<int>, goodsPerPage);
        QFETCH(QList<int>, emptyPerPage);
        // Zero means leaving the attribute out, as an older template would.
        const QString attr = rowsPerPage > 0 ? QStringLiteral("rows=\"%1\"").arg(rowsPerPage) : QString();
        const PrintTemplate t = parseTemplate(formTemplate(attr), QStringLiteral("form.xml"));
        const LaidOutDocument doc = layoutPrint(t, formData(lines), QStringLiteral("form.xml"));
        // The page is the form: 241 × 139.7 mm, one form after the other.
        QCOMPARE(doc.pageWidthMm, 241.0);
        QCOMPARE(doc.pageHeightMm, 139.7);
        QCOMPARE(doc.pages.size(), goodsPerPage.size());
        // first carries the goods numbering across forms, so each form must hold the next goods in
        // order.
        int first = 1;
        for (int p = 0; p < doc.pages.size(); ++p) {
            const LaidOutPage &page = doc.pages.at(p);
            QStringList expected;
            for (int i = 0; i < goodsPerPage.at(p); ++i)
                expected << QStringLiteral("货品%1").arg(first + i);
            first += goodsPerPage.at(p);
            QCOMPARE(goodsOn(page), expected);
            QCOMPARE(emptyLinesOn(page), emptyPerPage.at(p));
            // The number in the header comes from the rows, so only a form without rows lacks it.
            QVERIFY(itemWithText(page, QStringLiteral("No: SU2601010001")) || lines == 0);
            // Every form carries its own page number and the total page count.
            QVERIFY(itemWithText(page, QStringLiteral("第 %1 页 共 %2 页").arg(p + 1).arg(doc.pages.size())));
            const bool last = p == doc.pages.size() - 1;
            // The total appears on the last form only, and not at all when there are no rows.
            QCOMPARE(bool(itemWithText(page, QStringLiteral("合计 %1").arg(10 * lines))), last && lines > 0);
            // No item may reach below the bottom margin at 139.7 − 10, allowing 1e-6 of slack for
            // rounding.
            for (const PageItem &i : page.items)
                QVERIFY2(i.y + i.h <= 139.7 - 10 + 1e-6, qPrintable(i.text));
        }
    }

    // A printer's calibration moves every item by the offset and stretches positions by the scale;
    // sizes stretch with the scale, fonts stay.
    void calibrationMovesEveryItem_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        QTest::addColumn<QRectF>("numberBox"); // where "No: …" lands: header at 10,10 + element at 40,0
        QTest::newRow("as designed") << 0.0 << 0.0 << 1.0 << 1.0 << QRectF(50, 10, 80, 8);
        QTest::newRow("5 mm right") << 5.0 << 0.0 << 1.0 << 1.0 << QRectF(55, 10, 80, 8);
        QTest::newRow("up and left") << -1.5 << -2.0 << 1.0 << 1.0 << QRectF(48.5, 8, 80, 8);
        // Only y and h stretch: 10 × 1.01 = 10.1 and 8 × 1.01 = 8.08.
        QTest::newRow("feed creeps 1 %") << 0.0 << 0.0 << 1.0 << 1.01 << QRectF(50, 10.1, 80, 8.08);
        // x = 50 × 0.98 + 2 = 51 and w = 80 × 0.98 = 78.4, while y is only moved: 10 + 1 = 11.
        QTest::newRow("offset and scale") << 2.0 << 1.0 << 0.98 << 1.0 << QRectF(51, 11, 78.4, 8);
    }
    void calibrationMovesEveryItem()
    {
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(double, sx);
        QFETCH(double, sy);
        QFETCH(QRectF, numberBox);
        // Seven lines at five a form give two forms, so the loop below covers more than one page.
        const PrintTemplate t = parseTemplate(formTemplate(QStringLiteral("rows=\"5\"")), QStringLiteral("form.xml"));
        const LaidOutDocument doc = layoutPrint(t, formData(7), QStringLiteral("form.xml"));
        // calibrated returns a new document, and doc stays the uncalibrated reference for the
        // comparisons.
        const LaidOutDocument moved = calibrated(doc, PrintCalibration{dx, dy, sx, sy});
        QCOMPARE(moved.pages.size(), doc.pages.size());
        QCOMPARE(moved.pageWidthMm, doc.pageWidthMm);
        const PageItem *number = itemWithText(moved.pages.first(), QStringLiteral("No: SU2601010001"));
        QVERIFY(number);
        QCOMPARE(QRectF(number->x, number->y, number->w, number->h), numberBox);
        // The font size stays 10 whatever the scale.
        QCOMPARE(number->font.size, 10.0);
        for (int p = 0; p < doc.pages.size(); ++p) {
            QCOMPARE(moved.pages.at(p).items.size(), doc.pages.at(p).items.size());
            for (int i = 0; i < doc.pages.at(p).items.size(); ++i) {
                const PageItem &a = doc.pages.at(p).items.at(i);
                const PageItem &b = moved.pages.at(p).items.at(i);
                // Each item on each page, in the same order, lands at x·sx + dx and y·sy + dy.
                QVERIFY(qAbs(b.x - (a.x * sx + dx)) < 1e-9 && qAbs(b.y - (a.y * sy + dy)) < 1e-9);
                QCOMPARE(b.text, a.text);
            }
        }
    }

    // Profiles live in the program folder's config.ini by printer name; a profile back at zero is
    // removed, a damaged line prints as designed.
    void calibrationProfiles()
    {
        // The config file lives in a temporary folder that is removed with dir at the end of the
        // test.
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("config.ini"));
        IniFile ini;
        // An unrelated setting is written first to show that saving profiles keeps the rest of the
        // file.
        ini.setValue(QStringLiteral("Print"), QStringLiteral("ExportFolder"), dir.path());
        QVERIFY(ini.saveAs(config));

        // Printer names with spaces, brackets, backslashes and an = sign serve as keys and must
        // come back intact.
        const QString epson = QStringLiteral("EPSON LQ-630K [2]");
        const QString network = QStringLiteral("\\\\srv\\OKI 5860=左");
        QVERIFY(saveCalibration(config, epson, PrintCalibration{1.5, -2, 1, 1.005}));
        QVERIFY(saveCalibration(config, network, PrintCalibration{-3, 0.4, 1, 1}));
        QCOMPARE(calibrationFor(config, epson), (PrintCalibration{1.5, -2, 1, 1.005}));
        QCOMPARE(calibrationFor(config, network), (PrintCalibration{-3, 0.4, 1, 1}));
        // A printer without a profile gets the default calibration.
        QCOMPARE(calibrationFor(config, QStringLiteral("另一台")), PrintCalibration{});
        QCOMPARE(calibratedPrinters(config), (QStringList{epson, network}));
        // The other settings of the file are kept.
        QCOMPARE(IniFile(config).value(QStringLiteral("Print"), QStringLiteral("ExportFolder")), dir.path());

        // Saving the default calibration removes the printer's entry rather than storing it.
        QVERIFY(saveCalibration(config, epson, PrintCalibration{}));
        QCOMPARE(calibratedPrinters(config), QStringList{network});

        IniFile damaged(config);
        // Profiles sit in the Calibration section. A value that does not parse as numbers reads as
        // the default, and so does one with a 0 among its four numbers.
        damaged.setValue(QStringLiteral("Calibration"), epson, QStringLiteral("2,abc"));
        damaged.setValue(QStringLiteral("Calibration"), QStringLiteral("零比例"), QStringLiteral("1,1,0,1"));
        QVERIFY(damaged.save());
        QCOMPARE(calibrationFor(config, epson), PrintCalibration{});
        QCOMPARE(calibrationFor(config, QStringLiteral("零比例")), PrintCalibration{});
    }

    void offsets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // An offset is two comma-separated numbers, and the spaces around them are trimmed.
        QTest::newRow("right") << QStringLiteral("5,0") << true << 5.0 << 0.0;
        QTest::newRow("spaces and negatives") << QStringLiteral(" -1.5 , 2.25 ") << true << -1.5 << 2.25;
        // A single value, non-numeric text and a value off the sheet all fail, and both outputs
        // then compare equal to 0.
        QTest::newRow("one value") << QStringLiteral("5") << false << 0.0 << 0.0;
        QTest::newRow("not numbers") << QStringLiteral("a,b") << false << 0.0 << 0.0;
        QTest::newRow("off the sheet") << QStringLiteral("500,0") << false << 0.0 << 0.0;
    }
    void offsets()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, x);
        QFETCH(double, y);
        double vx = 0, vy = 0;
        QCOMPARE(parseOffset(text, &vx, &vy), ok);
        QCOMPARE(vx, x);
        QCOMPARE(vy, y);
    }

    // The calibration page: the template's sheet, a millimetre grid, crosses at known positions with
    // their labels, and the boxes of the printed elements only.
    void calibrationPageShowsGridCrossesAndFields()
    {
        const PrintTemplate t = parseTemplate(formTemplate(QString()), QStringLiteral("form.xml"));
        // The template gives the sheet size, 241 × 139.7 mm, in place of A4.
        const LaidOutDocument doc = calibrationPage(&t, QStringLiteral("2002"));
        QCOMPARE(doc.pages.size(), 1);
        QCOMPARE(doc.pageWidthMm, 241.0);
        QCOMPARE(doc.pageHeightMm, 139.7);
        const LaidOutPage &page = doc.pages.first();
        int vertical = 0, horizontal = 0;
        QList<QPointF> crosses;
        for (const PageItem &i : page.items) {
            if (i.kind != ElementKind::Line)
                continue;
            // Grid lines span the whole sheet, so only full-height verticals and full-width
            // horizontals are counted.
            if (i.w == 0 && i.h == 139.7)
                ++vertical;
            if (i.h == 0 && i.w == 241)
                ++horizontal;
            // A cross's horizontal stroke is 12 mm long, so its centre is 6 mm right of x.
            if (i.w == 12 && i.h == 0)
                crosses << QPointF(i.x + 6, i.y);
        }
        QCOMPARE(vertical, 48);   // every 5 mm across 241 mm
        QCOMPARE(horizontal, 27); // every 5 mm down 139.7 mm
        // Crosses sit 20 mm in from each edge and at the centre, in whole millimetres. 139.7 − 20
        // = 119.7 gives 119, and 241 / 2 = 120.5 and 139.7 / 2 = 69.85 give 120 and 69.
        QCOMPARE(crosses, (QList<QPointF>{{20, 20}, {221, 20}, {20, 119}, {221, 119}, {120, 69}}));
        for (const QString &label : {QStringLiteral("X=20 Y=20"), QStringLiteral("X=221 Y=119"), QStringLiteral("X=120 Y=69")})
            QVERIFY2(itemWithText(page, label), qPrintable(label));
        // Field boxes where one pass of the bands puts them: the number at 10 + 40, 10.
        const PageItem *number = itemWithText(page, QStringLiteral("No: [H.\"凭证编号\"]"));
        QVERIFY(number);
        QCOMPARE(QPointF(number->x, number->y), QPointF(50, 10));
        // The unprinted label gets no box.
        QVERIFY(!itemWithText(page, QStringLiteral("购货单位")));
        // Without a template: an A4 sheet of grid and crosses.
        const LaidOutDocument plain = calibrationPage();
        QCOMPARE(QSizeF(plain.pageWidthMm, plain.pageHeightMm), QSizeF(210, 297));
        // On A4 the bottom-right cross sits at 210 − 20 = 190 and 297 − 20 = 277.
        QVERIFY(itemWithText(plain.pages.first(), QStringLiteral("X=190 Y=277")));
    }
};

VELMORA_TEST(TestPrintForms)
#include "tst_print_forms.moc"
