/*
 * Tests the print pipeline. compileText compiles the bracketed expressions in template texts,
 * parseTemplate and writeTemplate read and write the XML templates, and layoutPrint and
 * preparePrint lay them out into pages; the report-info texts are checked too. Expression tests
 * run against a hand-made ExpressionContext, and layout tests use billData or a ReportResult built
 * in place. The larger tests seed a TestAccountSet through ReportFixture and print documents,
 * reports, ledgers, the performance statement and labels with the default templates, checking that
 * each default name is used. Failures are checked through the messages, files and line numbers
 * carried by ExpressionError, TemplateError and UserError. init fixes today to 2026-02-20, so
 * [Today] has a known value.
 */
#include "test_support.h"

#include "report_fixture.h"

#include "app/clock.h"
#include "reports/capital_amount.h"
#include "reports/label_print.h"
#include "reports/ledger.h"
#include "reports/performance_statement.h"
#include "reports/print_catalogue.h"
#include "reports/print_expression.h"
#include "reports/print_layout.h"
#include "reports/print_template.h"
#include "reports/report_catalogue.h"
#include "reports/report_runner.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace velmora;
using namespace velmora::reports;
using namespace velmora::test;

namespace {

// Two bill lines with the bill's header values repeated, as Q_inout gives them.
PrintData billData(int lines = 2)
{
    PrintData d;
    d.dataSet = QStringLiteral("H");
    d.title = QStringLiteral("销售出库单");
    d.reportInfo = QStringLiteral("开始日期：2026-01-01 结束日期：2026-01-31");
    // Column order: 凭证编号 0, 品名 1, 数量 2, 金额 3, 总金额 4, 交易日期 5. Expressions reach the columns by name
    // through fieldIndex.
    d.rows = ReportResult(2002, d.title,
                          {{QStringLiteral("凭证编号"), ColumnType::Text},
                           {QStringLiteral("品名"), ColumnType::Text},
                           {QStringLiteral("数量"), ColumnType::Number},
                           {QStringLiteral("金额"), ColumnType::Number},
                           {QStringLiteral("总金额"), ColumnType::Number},
                           {QStringLiteral("交易日期"), ColumnType::Date}});
    for (int i = 0; i < lines; ++i) {
        const int r = d.rows.appendRow();
        d.rows.setText(r, 0, QStringLiteral("SU2601010001"));
        // The first row is 苹果 with 金额 1200.5 and 数量 2. Each later row is 香蕉n with 金额 10 and a
        // quantity one higher.
        d.rows.setText(r, 1, i == 0 ? QStringLiteral("苹果") : QStringLiteral("香蕉%1").arg(i));
        d.rows.setNumber(r, 2, 2 + i);
        d.rows.setNumber(r, 3, i == 0 ? 1200.5 : 10);
        // Every row repeats the bill total. With 2 lines it is 1200.5 + 10 = 1210.5, the same as
        // sum(金额).
        d.rows.setNumber(r, 4, 1200.5 + 10 * (lines - 1));
        d.rows.setDate(r, 5, QDate(2026, 1, 5));
    }
    return d;
}

// The texts of a page, in drawing order.
QStringList texts(const LaidOutPage &page)
{
    QStringList out;
    for (const PageItem &i : page.items) {
        if (i.kind == ElementKind::Text && !i.text.isEmpty())
            out << i.text;
    }
    return out;
}

QByteArray billTemplate(const QString &bands)
{
    // Wraps band XML in a page of 216 × 150 mm with margins 10 left, 5 right, 20 top and 15
    // bottom.
    return QStringLiteral("<template><page width=\"216\" height=\"150\" left=\"10\" right=\"5\" top=\"20\" bottom=\"15\"/>%1</template>")
        .arg(bands)
        .toUtf8();
}

} // namespace

class TestPrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setToday(QDate(2026, 2, 20)); }
    void cleanup() { setToday(QDate()); }

    void expressions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("literal only") << QStringLiteral("合计") << QStringLiteral("合计");
        QTest::newRow("field with data set") << QStringLiteral("No: [H.\"凭证编号\"]") << QStringLiteral("No: SU2601010001");
        QTest::newRow("quoted field") << QStringLiteral("[\"品名\"]") << QStringLiteral("苹果");
        QTest::newRow("bare field") << QStringLiteral("[品名]") << QStringLiteral("苹果");
        QTest::newRow("field case-insensitive data set") << QStringLiteral("[h.品名]") << QStringLiteral("苹果");
        QTest::newRow("number shortest") << QStringLiteral("[H.\"金额\"]") << QStringLiteral("1200.5");
        QTest::newRow("date field") << QStringLiteral("[交易日期]") << QStringLiteral("2026-01-05");
        // num_str writes 总金额 (1210.5) as a capital amount in words.
        QTest::newRow("num_str") << QStringLiteral("[num_str(H.\"总金额\")]") << QStringLiteral("壹仟贰佰壹拾元伍角");
        QTest::newRow("smalltobig of text") << QStringLiteral("[smalltobig('105.5')]") << QStringLiteral("壹佰零伍元伍角");
        QTest::newRow("smalltobig of formatted")
            << QStringLiteral("[smalltobig(format(总金额, '0.00'))]") << QStringLiteral("壹仟贰佰壹拾元伍角");
        QTest::newRow("ReportInfo call") << QStringLiteral("[ReportInfo('x')]")
                                         << QStringLiteral("开始日期：2026-01-01 结束日期：2026-01-31");
        QTest::newRow("ReportInfo bare") << QStringLiteral("[reportinfo]") << QStringLiteral("开始日期：2026-01-01 结束日期：2026-01-31");
        QTest::newRow("title") << QStringLiteral("[Title]") << QStringLiteral("销售出库单");
        // The page number 2 and the page count 3 come from the context below, not from a layout.
        QTest::newRow("page n of m") << QStringLiteral("第 [Page] 页 共 [Pages] 页") << QStringLiteral("第 2 页 共 3 页");
        QTest::newRow("line and count") << QStringLiteral("[Line]/[Count]") << QStringLiteral("1/2");
        QTest::newRow("sum over rows") << QStringLiteral("[sum(H.\"金额\")]") << QStringLiteral("1210.5");
        QTest::newRow("number format") << QStringLiteral("[format(金额, '0.00')]") << QStringLiteral("1200.50");
        // 1200.5 × 1000 = 1200500, grouped by thousands with two decimals.
        QTest::newRow("grouped format") << QStringLiteral("[format(金额 * 1000, '#,##0.00')]") << QStringLiteral("1,200,500.00");
        QTest::newRow("date format") << QStringLiteral("[format(交易日期, 'yyyy年M月d日')]") << QStringLiteral("2026年1月5日");
        // 数量 of row 0 is 2, so (2 + 1) × 2 − 1 = 5.
        QTest::newRow("arithmetic") << QStringLiteral("[(数量 + 1) * 2 - 1]") << QStringLiteral("5");
        // Joining a number to text gives its shortest form, here 2.
        QTest::newRow("text joins") << QStringLiteral("[品名 + '×' + 数量]") << QStringLiteral("苹果×2");
        // "[[" writes a single literal bracket, so "注]" stays plain text and only [品名] is
        // evaluated.
        QTest::newRow("doubled bracket") << QStringLiteral("[[注] [品名]") << QStringLiteral("[注] 苹果");
        QTest::newRow("bracket in quoted text") << QStringLiteral("['a]b']") << QStringLiteral("a]b");
        // This is the date set by init.
        QTest::newRow("today") << QStringLiteral("[Today]") << QStringLiteral("2026-02-20");
    }
    void expressions()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // One template whose detail holds the text; the first row of page 2 of 3 is asked for by
        // laying out enough rows to fill three pages.
        const PrintData data = billData(2);
        struct Cx : ExpressionContext
        {
            const PrintData &d;
            explicit Cx(const PrintData &d) : d(d) {}
            QVariant field(const QString &, const QString &name) const override { return d.rows.value(0, d.fieldIndex(name)); }
            double sum(const QString &, const QString &name) const override { return d.rows.footerSum(d.fieldIndex(name)); }
            int rowCount() const override { return d.rows.rowCount(); }
            int line() const override { return 1; }
            int page() const override { return 2; }
            int pages() const override { return 3; }
            QString reportInfo() const override { return d.reportInfo; }
            QString title() const override { return d.title; }
        } cx(data);
        // compileText parses the text once, and evaluate then resolves fields and functions
        // against the context.
        QCOMPARE(compileText(text).evaluate(cx), expected);
    }

    void expressionErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown function") << QStringLiteral("[upper(品名)]") << QStringLiteral("不认识的函数 upper");
        QTest::newRow("wrong argument count") << QStringLiteral("[num_str(1, 2)]") << QStringLiteral("参数个数不对");
        QTest::newRow("unclosed bracket") << QStringLiteral("No: [H.\"凭证编号\"") << QStringLiteral("没有对应的");
        QTest::newRow("unclosed quote") << QStringLiteral("[format(金额, '0.00)]") << QStringLiteral("没有对应的");
        QTest::newRow("dangling operator") << QStringLiteral("[金额 +]") << QStringLiteral("表达式不完整");
        // The argument of sum must be a field name, so a literal is refused at compile time.
        QTest::newRow("sum of no field") << QStringLiteral("[sum(1)]") << QStringLiteral("sum 的参数应是字段");
    }
    void expressionErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        try {
            // Compiling alone must throw; no context is needed to find these errors.
            compileText(text);
            QFAIL("the expression was accepted");
        } catch (const ExpressionError &e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
    }

    // A bad template names the file, the line and the reason, and nothing is printed.
    void templateErrors_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not well-formed") << QByteArray("<template>\n<band type=\"detail\">\n<text>x</band>\n</template>") << 3
                                         << QStringLiteral("不是格式正确的 XML");
        QTest::newRow("wrong root") << QByteArray("<report/>") << 1 << QStringLiteral("<template>");
        QTest::newRow("unknown band") << QByteArray("<template>\n\n<band type=\"summary\"/></template>") << 3
                                      << QStringLiteral("不认识的带区");
        QTest::newRow("unknown element") << QByteArray("<template>\n<band type=\"detail\">\n<memo/></band></template>") << 3
                                         << QStringLiteral("不认识的元素 <memo>");
        QTest::newRow("unknown function") << QByteArray(
            "<template>\n<band type=\"detail\">\n\n<text>[money(金额)]</text></band></template>")
                                          << 4 << QStringLiteral("不认识的函数 money");
        QTest::newRow("bad number") << QByteArray("<template>\n<band type=\"detail\" height=\"abc\"/></template>") << 2
                                    << QStringLiteral("height 应是数字");
        QTest::newRow("unknown paper") << QByteArray("<template><page size=\"B5\"/></template>") << 1 << QStringLiteral("不认识的纸张");
        QTest::newRow("bad colour") << QByteArray("<template><band type=\"detail\"><text color=\"blue\">x</text></band></template>") << 1
                                    << QStringLiteral("#rrggbb");
    }
    void templateErrors()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, line);
        QFETCH(QString, reason);
        try {
            // The name passed in is the one reported back in the error; nothing is read from disk.
            parseTemplate(xml, QStringLiteral("reports/2002.xml"));
            QFAIL("the template was accepted");
        } catch (const TemplateError &e) {
            QCOMPARE(e.file(), QStringLiteral("reports/2002.xml"));
            QCOMPARE(e.line(), line);
            QVERIFY2(e.reason().contains(reason), qPrintable(e.reason()));
            // The message starts with the file and line, followed by the reason.
            QVERIFY2(e.message().startsWith(QStringLiteral("模板 reports/2002.xml 第 %1 行：").arg(line)), qPrintable(e.message()));
        }
    }

    void unknownFieldStopsThePrint()
    {
        const QByteArray xml =
            billTemplate(QStringLiteral("<band type=\"detail\" height=\"9\">\n<text w=\"50\" h=\"9\">[H.\"品名\"]</text>\n"
                                        "<text w=\"50\" h=\"9\">[H.\"规格\"]</text></band>"));
        // Parsing succeeds, because field names are checked only at layout against the print
        // data's columns.
        const PrintTemplate t = parseTemplate(xml, QStringLiteral("2002.xml"));
        try {
            layoutPrint(t, billData(), QStringLiteral("2002.xml"));
            QFAIL("printed with an unknown field");
        } catch (const TemplateError &e) {
            QCOMPARE(e.line(), 3);
            QCOMPARE(e.reason(), QStringLiteral("不认识的字段 规格"));
        }
        // A data set the print does not have.
        const PrintTemplate other = parseTemplate(billTemplate(QStringLiteral("<band type=\"detail\"><text>[DBP1.品名]</text></band>")),
                                                  QStringLiteral("2002.xml"));
        QVERIFY_THROWS_EXCEPTION(TemplateError, layoutPrint(other, billData(), QStringLiteral("2002.xml")));
    }

    // A missing image prints the rest and warns.
    void missingImageWarns()
    {
        const PrintTemplate t =
            parseTemplate(billTemplate(QStringLiteral("<band type=\"header\" height=\"20\"><image w=\"20\" h=\"10\" src=\"logo.png\"/>"
                                                      "<text y=\"10\" w=\"50\" h=\"6\">[Title]</text></band>")),
                          QStringLiteral("2002.xml"));
        // The last argument names a folder that does not exist, so logo.png cannot be loaded.
        const LaidOutDocument doc = layoutPrint(t, billData(), QStringLiteral("2002.xml"), QStringLiteral("/nonexistent"));
        // The result is exactly one warning naming the image, and the title on the same band still
        // prints.
        QCOMPARE(doc.warnings.size(), 1);
        QVERIFY(doc.warnings.first().contains(QStringLiteral("logo.png")));
        QCOMPARE(texts(doc.pages.first()), QStringList{QStringLiteral("销售出库单")});
    }

    // The default bill: 216 × 150 mm; after the lines, ruled empty lines down to the footer while more
    // than 11.9 mm is left; the footer carries the amount in words; page n of m on every page.
    void fillRuleAndPages_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("emptyLinesOnLastPage");
        // 115 mm of page between the margins: header 28, page footer 16, so 71 mm for lines and the
        // 6 mm footer. Lines are 9 mm: 2 lines leave 53 mm, filled by 5 empty lines (8 mm left).
        QTest::newRow("two lines") << 2 << 1 << 5;
        // One line leaves 62 mm. Six empty lines use 54 mm, and each was added while 17 mm or more
        // was left, which is above 11.9 mm.
        QTest::newRow("one line") << 1 << 1 << 6;
        // Seven lines leave 8 mm, under 11.9 mm, so no empty lines are added.
        QTest::newRow("seven lines fill the page") << 7 << 1 << 0;
        // Eight lines overflow: the last line goes to page 2 under the repeated header.
        QTest::newRow("eight lines") << 8 << 2 << 6;
        // 71 mm minus seven empty lines of 9 mm leaves 8 mm.
        QTest::newRow("no lines") << 0 << 1 << 7;
    }
    void fillRuleAndPages()
    {
        QFETCH(int, lines);
        QFETCH(int, pages);
        QFETCH(int, emptyLinesOnLastPage);
        // billData's rows are replaced with the full column set of a sale bill, which the default
        // 2002 template reads.
        PrintData data = billData(lines);
        ReportResult full(2002, data.title,
                          {{QStringLiteral("凭证编号"), ColumnType::Text},
                           {QStringLiteral("品名"), ColumnType::Text},
                           {QStringLiteral("单位"), ColumnType::Text},
                           {QStringLiteral("数量"), ColumnType::Number},
                           {QStringLiteral("单价"), ColumnType::Number},
                           {QStringLiteral("金额"), ColumnType::Number},
                           {QStringLiteral("备注"), ColumnType::Text},
                           {QStringLiteral("总金额"), ColumnType::Number},
                           {QStringLiteral("经手人"), ColumnType::Text},
                           {QStringLiteral("往来单位"), ColumnType::Text},
                           {QStringLiteral("交易日期"), ColumnType::Date},
                           {QStringLiteral("自定义编号"), ColumnType::Text}});
        for (int i = 0; i < lines; ++i) {
            const int r = full.appendRow();
            full.setText(r, 0, QStringLiteral("SU2601010001"));
            full.setText(r, 1, QStringLiteral("货品%1").arg(i + 1));
            full.setNumber(r, 3, 1);
            full.setNumber(r, 5, 100);
            // 总金额 is 100 per line times the line count; the footer prints this total in words.
            full.setNumber(r, 7, 100.0 * lines);
            full.setText(r, 9, QStringLiteral("东方商场"));
        }
        data.rows = full;
        // A folder without templates, so the built-in 2002 template is loaded.
        const LoadedTemplate t = loadTemplate(QStringLiteral("/nonexistent/"), QStringLiteral("2002"));
        const LaidOutDocument doc = layoutPrint(t.tpl, data, t.fileName);
        QCOMPARE(doc.pageWidthMm, 216.0);
        QCOMPARE(doc.pageHeightMm, 150.0);
        QCOMPARE(doc.pages.size(), pages);
        // Empty ruled cells of the 序号 column (10 mm wide at 9 mm from the margin).
        int empty = 0;
        for (const PageItem &i : doc.pages.last().items) {
            // Only cells at x = 10 + 9 = 19 with a 10 mm width are counted, so other empty ruled
            // cells on the page are ignored.
            if (i.kind == ElementKind::Text && i.text.isEmpty() && qFuzzyCompare(i.x, 19.0) && qFuzzyCompare(i.w, 10.0))
                ++empty;
        }
        QCOMPARE(empty, emptyLinesOnLastPage);
        for (int p = 0; p < doc.pages.size(); ++p)
            QVERIFY(texts(doc.pages.at(p)).contains(QStringLiteral("第 %1 页 共 %2 页").arg(p + 1).arg(pages)));
        const QStringList last = texts(doc.pages.last());
        if (lines > 0) {
            QVERIFY(last.contains(QStringLiteral("合计金额: ") + CapitalAmountText(100.0 * lines)));
            QVERIFY(texts(doc.pages.first()).contains(QStringLiteral("No: SU2601010001")));
            QVERIFY(texts(doc.pages.first()).contains(QStringLiteral("购货单位: 东方商场")));
        }
        // Nothing reaches into the bottom margin.
        for (const LaidOutPage &page : doc.pages) {
            for (const PageItem &i : page.items)
                QVERIFY2(i.y + i.h <= 150 - 15 + 1e-6, qPrintable(i.text));
        }
    }

    // A template written back reads as the same template: the designer can edit and save it.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        // One data row per default template name.
        for (const QString &name : defaultTemplateNames())
            QTest::newRow(qPrintable(name)) << name;
    }
    void roundTrip()
    {
        QFETCH(QString, name);
        const PrintTemplate t = parseTemplate(defaultTemplateText(name), name);
        QVERIFY(!t.bands.isEmpty());
        const QByteArray written = writeTemplate(t);
        // Parsing what was written must give an equal template. Writing that again must give the
        // same bytes, so the written form is stable.
        QCOMPARE(parseTemplate(written, name), t);
        QCOMPARE(writeTemplate(parseTemplate(written, name)), written);
    }

    // An empty font family (a hand-edited file) names no font: the template keeps its default face, so
    // the print has Chinese glyphs and the file written back reads as the same template.
    void emptyFontFamilyKeepsTheDefault()
    {
        // A blank family on the template font and an empty family on the text element.
        const PrintTemplate t = parseTemplate(billTemplate(QStringLiteral("<font family=\" \" size=\"12\"/>"
                                                                          "<band type=\"header\" height=\"10\"><text w=\"50\" h=\"6\" "
                                                                          "family=\"\">[Title]</text></band>")),
                                              QStringLiteral("2002.xml"));
        // A whitespace-only family leaves PrintTemplate's default face, while the given size of 12
        // is kept.
        QCOMPARE(t.font.family, PrintTemplate().font.family);
        QCOMPARE(t.font.size, 12.0);
        QVERIFY(t.bands.first().elements.first().font.family.isEmpty()); // inherits the template's
        QCOMPARE(parseTemplate(writeTemplate(t), QStringLiteral("2002.xml")), t);
    }

    // Every default template prints its data on both engines: documents of every kind and every report.
    void everyDefaultTemplatePrints()
    {
        TestAccountSet set;
        ReportFixture fixture(set.db());
        fixture.business();
        // A stock adjustment, and a count sheet printed with its book quantities and blind.
        fixture.goodsDocument(2013, QStringLiteral("TZ1"), QDate(2026, 1, 30), QString(),
                              {{QStringLiteral("GB1"), QStringLiteral("TB1"), -2, 0, 5}});
        // PD1 is an open count and PD2 a blind one. Each has one line whose book quantity is 33.
        for (const auto &[id, blind] : {std::pair{"PD1", 0}, std::pair{"PD2", 1}}) {
            appendRow(set.db(), QStringLiteral("t_count"),
                      {{QStringLiteral("id"), QLatin1String(id)},
                       {QStringLiteral("makedate"), QDate(2026, 1, 31)},
                       {QStringLiteral("storage"), QStringLiteral("TB1")},
                       {QStringLiteral("blind"), blind}});
            appendRow(set.db(), QStringLiteral("t_countd"),
                      {{QStringLiteral("id"), QLatin1String(id)},
                       {QStringLiteral("line"), 1},
                       {QStringLiteral("name"), QStringLiteral("GB1")},
                       {QStringLiteral("unit"), QStringLiteral("UB1")},
                       {QStringLiteral("booknum"), 33.0}});
        }
        // One document id of each kind. These come from business() plus the rows added above.
        const QStringList ids{QStringLiteral("RU1"), QStringLiteral("RT1"), QStringLiteral("SU1"), QStringLiteral("ST1"),
                              QStringLiteral("RC1"), QStringLiteral("PV1"), QStringLiteral("QC1"), QStringLiteral("MV1"),
                              QStringLiteral("QR1"), QStringLiteral("QW1"), QStringLiteral("TZ1"), QStringLiteral("PD1"),
                              QStringLiteral("PD2")};
        QSet<QString> used;
        for (const QString &id : ids) {
            const DocumentPrint p = documentPrint(set.db(), id);
            // Collects every template name used, so the final check can confirm that no default
            // template was left unprinted.
            used << p.templateName;
            const LaidOutDocument doc = preparePrint(set.appDir(), p.templateName, p.data);
            QVERIFY2(!doc.pages.isEmpty(), qPrintable(id));
            const QStringList first = texts(doc.pages.first());
            // The document's own id must appear somewhere on its first page.
            QVERIFY2(first.join(QLatin1Char('|')).contains(id), qPrintable(first.join(QLatin1Char('|'))));
            QVERIFY2(doc.warnings.isEmpty(), qPrintable(doc.warnings.join(QLatin1Char('\n'))));
        }
        // A blind count sheet shows no book quantity.
        QVERIFY(!texts(preparePrint(set.appDir(), documentPrint(set.db(), QStringLiteral("PD2")).templateName,
                                    documentPrint(set.db(), QStringLiteral("PD2")).data)
                           .pages.first())
                     .contains(QStringLiteral("33")));
        QVERIFY(texts(preparePrint(set.appDir(), documentPrint(set.db(), QStringLiteral("PD1")).templateName,
                                   documentPrint(set.db(), QStringLiteral("PD1")).data)
                          .pages.first())
                    .contains(QStringLiteral("33")));
        ReportConditions c = ReportConditions::defaults();
        c.from = QDate(2025, 11, 1);
        c.to = QDate(2026, 2, 28);
        for (int code : tabularReportCodes()) {
            // Most codes run once with an empty kind. 3006 runs once per ranking kind, and each
            // kind has its own template name.
            QStringList kinds{QString()};
            if (code == 3006)
                kinds = salesRankingKinds();
            for (const QString &kind : kinds) {
                c.kind = kind;
                const ReportResult r = runReportQuery(set.db(), code, c);
                const QString name = reportTemplateName(code, kind);
                used << name;
                const LaidOutDocument doc = preparePrint(set.appDir(), name, reportPrintData(r, reportInfoFor(code, c, r)));
                QVERIFY2(!doc.pages.isEmpty(), qPrintable(name));
                QVERIFY(texts(doc.pages.first()).contains(r.title()));
            }
        }
        // The payable ledgers are run for a supplier partner, and the receivable ones below for a
        // customer.
        c.partner = QStringLiteral("华丰公司");
        for (int code : {3022, 3024}) {
            const ReportResult r = runLedger(set.db(), code, c);
            used << reportTemplateName(code);
            const LaidOutDocument doc =
                preparePrint(set.appDir(), reportTemplateName(code), reportPrintData(r, ledgerHead(code, c), QStringLiteral("Jit")));
            // The ledger head built from the code and conditions is printed on the first page.
            QVERIFY(texts(doc.pages.first()).contains(ledgerHead(code, c)));
        }
        c.partner = QStringLiteral("东方商场");
        for (int code : {3023, 3025}) {
            const ReportResult r = runLedger(set.db(), code, c);
            used << reportTemplateName(code);
            QVERIFY(!preparePrint(set.appDir(), reportTemplateName(code), reportPrintData(r, ledgerHead(code, c), QStringLiteral("Jit")))
                         .pages.isEmpty());
        }
        // The performance statement is printed with the 3015 template and must show its spaced
        // title and a 现金收入 line.
        const ReportResult statement = runPerformanceStatement(set.db(), QDate(2026, 1, 20));
        used << reportTemplateName(3015);
        const LaidOutDocument deal =
            preparePrint(set.appDir(), reportTemplateName(3015), reportPrintData(statement, QString(), QStringLiteral("Jit")));
        QVERIFY(texts(deal.pages.first()).contains(QStringLiteral("经 营 业 绩 表")));
        QVERIFY(texts(deal.pages.first()).contains(QStringLiteral("现金收入")));
        // Labels: every copy on a label, `across` labels to a detail row.
        for (const LabelTemplate &t : labelTemplates()) {
            used << t.name;
            const LaidOutDocument labels = preparePrint(
                set.appDir(), t.name, labelPrintData(set.db(), {{QStringLiteral("苹果"), 2}, {QStringLiteral("香蕉"), 2}}, t.across));
            QStringList printed;
            for (const LaidOutPage &page : labels.pages)
                printed << texts(page).filter(QRegularExpression(QStringLiteral("^(苹果|香蕉)$")));
            QCOMPARE(printed,
                     (QStringList{QStringLiteral("苹果"), QStringLiteral("苹果"), QStringLiteral("香蕉"), QStringLiteral("香蕉")}));
            // With one label across, every label takes a page, giving four. Wider templates fit
            // all four on a single page.
            QCOMPARE(labels.pages.size(), t.across == 1 ? 4 : 1);
        }
        const QStringList names = defaultTemplateNames();
        // The used names must equal the default names exactly: none left out and none outside the
        // set.
        QCOMPARE(used, QSet<QString>(names.cbegin(), names.cend()));
    }

    // 3003 prints every row of the screen and the footer sums; the page turns when the columns need it.
    void reportRowsAndFooter()
    {
        TestAccountSet set;
        ReportFixture(set.db()).business();
        ReportConditions c = ReportConditions::defaults();
        const ReportResult r = runReportQuery(set.db(), 3003, c);
        const LaidOutDocument doc = preparePrint(set.appDir(), reportTemplateName(3003), reportPrintData(r, reportInfoFor(3003, c, r)));
        QStringList all;
        for (const LaidOutPage &p : doc.pages)
            all << texts(p);
        // Every visible, non-empty cell text must appear somewhere in the print, on whichever page
        // it fell.
        for (int row = 0; row < r.rowCount(); ++row) {
            for (int col = 0; col < r.columnCount(); ++col) {
                if (!r.isHidden(col) && !r.text(row, col).isEmpty())
                    QVERIFY2(all.contains(r.text(row, col)), qPrintable(r.text(row, col)));
            }
        }
        QVERIFY(all.contains(QStringLiteral("合计")));
        // Each footer sum must be printed as printText renders it.
        for (int col : r.footerSumColumns)
            QVERIFY(all.contains(printText(r.footer(col))));
        // 3003's columns fit the portrait width.
        QVERIFY(!doc.landscape);
    }

    // The report template turns the page when the columns do not fit the portrait width, and fits
    // the columns to the width it has.
    void orientationFollowsColumns_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("three columns") << 3 << false;
        QTest::newRow("twelve wide columns") << 12 << true;
    }
    void orientationFollowsColumns()
    {
        QFETCH(int, columns);
        QFETCH(bool, landscape);
        QList<ReportColumn> cols;
        for (int c = 0; c < columns; ++c)
            cols << ReportColumn{QStringLiteral("第%1列").arg(c + 1), ColumnType::Text};
        ReportResult r(3003, QStringLiteral("存货一览表"), cols);
        const int row = r.appendRow();
        for (int c = 0; c < columns; ++c)
            r.setText(row, c, QStringLiteral("一二三四五六七八九十"));
        const LaidOutDocument doc = preparePrint(QStringLiteral("/nonexistent/"), reportTemplateName(3003), reportPrintData(r, QString()));
        QCOMPARE(doc.landscape, landscape);
        // The paper is 210 mm wide in portrait and 297 mm in landscape.
        QCOMPARE(doc.pageWidthMm, landscape ? 297.0 : 210.0);
        double right = 0;
        for (const PageItem &i : doc.pages.first().items)
            right = std::max(right, i.x + i.w);
        // The rightmost item must end 6.35 mm from the page edge, within 0.05 mm, so the columns
        // are fitted to the available width.
        QVERIFY2(std::abs(right - (doc.pageWidthMm - 6.35)) < 0.05, qPrintable(QString::number(right)));
    }

    void documentPrintRefusesUnknownNumbers()
    {
        TestAccountSet set;
        ReportFixture(set.db()).business();
        // An empty id, a blank id and an unknown id are all refused with the same message.
        for (const QString &id : {QString(), QStringLiteral("  "), QStringLiteral("XX999")}) {
            try {
                documentPrint(set.db(), id);
                QFAIL("printed a document that does not exist");
            } catch (const UserError &e) {
                QCOMPARE(e.message(), QStringLiteral("没有数据，不能进行此操作！"));
            }
        }
    }

    // A file in reports/ of the program folder replaces the default; a broken one stops the print.
    void userTemplateReplacesDefault()
    {
        TestAccountSet set;
        ReportFixture(set.db()).business();
        // The user's template goes into reports/ under the program folder, under the name of the
        // sale bill template.
        QDir().mkpath(set.appDir() + QStringLiteral("reports"));
        QFile f(set.appDir() + QStringLiteral("reports/2002.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(billTemplate(QStringLiteral(
            "<band type=\"footer\" height=\"10\"><text w=\"100\" h=\"10\">共 [Count] 行 [num_str(sum(H.\"金额\"))]</text></band>")));
        f.close();
        const DocumentPrint p = documentPrint(set.db(), QStringLiteral("SU1"));
        const LaidOutDocument doc = preparePrint(set.appDir(), p.templateName, p.data);
        // The user's file holds only a footer. SU1 has 2 lines whose 金额 sum is 460, written in
        // words.
        QCOMPARE(texts(doc.pages.first()), QStringList{QStringLiteral("共 2 行 肆佰陆拾元整")});

        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("<template>\n<band type=\"footer\">\n<text>[H.金额</text></band></template>");
        f.close();
        try {
            preparePrint(set.appDir(), p.templateName, p.data);
            QFAIL("a broken template printed");
        } catch (const TemplateError &e) {
            QVERIFY2(e.file().endsWith(QStringLiteral("2002.xml")), qPrintable(e.file()));
            // The error names the user's file and the line of the bad text.
            QCOMPARE(e.line(), 3);
        }
    }

    // Every code of the table sets the whole text: 3009 after 3006 never shows 3006's text.
    void reportInfoTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("3006") << 3006 << QStringLiteral("开始日期：2026-01-01 结束日期：2026-01-31");
        // Only 3009 adds the warehouse. 3019 adds the partner as the customer and 3020 as the
        // supplier, and 3018 to 3021 use different colons and spacing from 3006 and 3009.
        QTest::newRow("3009 with warehouse") << 3009 << QStringLiteral("开始日期：2026-01-01 结束日期：2026-01-31 仓库:东库");
        QTest::newRow("3018") << 3018 << QStringLiteral("开始日期:2026-01-01  结束日期:2026-01-31");
        QTest::newRow("3019") << 3019 << QStringLiteral("开始日期:2026-01-01  结束日期:2026-01-31  客户名称:东方商场");
        QTest::newRow("3020") << 3020 << QStringLiteral("开始日期:2026-01-01  结束日期:2026-01-31  供 应 商:东方商场");
        QTest::newRow("3021") << 3021 << QStringLiteral("开始日期:2026-01-01  结束日期:2026-01-31");
    }
    void reportInfoTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, expected);
        ReportConditions c;
        c.from = QDate(2026, 1, 1);
        c.to = QDate(2026, 1, 31);
        c.warehouse = QStringLiteral("东库");
        c.partner = QStringLiteral("东方商场");
        // An empty result is passed, since the expected texts depend only on the code and the
        // conditions.
        QCOMPARE(reportInfoFor(code, c, ReportResult()), expected);
    }
};

VELMORA_TEST(TestPrint)
#include "tst_print.moc"
