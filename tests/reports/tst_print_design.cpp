/*
 * Exercises the print designer's editing of a template: moving, resizing, typed geometry,
 * alignment, same-size, distribution, band resizing, insertion, copy and paste, deletion, the undo
 * history, and the write/read round trip of each property the inspector edits. Each test starts
 * from a fresh designFixture, runs one operation on a copy, and compares the detail band's element
 * rectangles in the order A, B, C, L. editOperations then commits the copy to a TemplateHistory,
 * undoes and redoes it, and parses the written XML back to an equal template. fieldListPrints
 * drops every designFields entry on the header and lays the result out with billData against a
 * fixed clock.
 */
#include "test_support.h"

#include "app/clock.h"
#include "reports/capital_amount.h"
#include "reports/print_design.h"
#include "reports/print_layout.h"
#include "reports/print_template.h"

#include <QTest>
#include <functional>

using namespace velmora;
using namespace velmora::reports;
using namespace velmora::test;

namespace {

// A detail band of 20 mm with three texts A, B, C and a line L.
PrintTemplate designFixture()
{
    // Band 0 is the header holding [Title] and band 1 the detail band. The detail elements sit at
    // indexes 0 to 3 in the order A, B, C, L, which every ElementRef and Selection below relies
    // on. The line's h of 0 keeps it horizontal.
    return parseTemplate("<template><page size=\"二等分\" left=\"10\" right=\"10\" top=\"10\" bottom=\"10\"/>"
                         "<band type=\"header\" height=\"12\"><text x=\"0\" y=\"0\" w=\"60\" h=\"8\">[Title]</text></band>"
                         "<band type=\"detail\" height=\"20\">"
                         "<text x=\"10\" y=\"2\" w=\"30\" h=\"6\">A</text>"
                         "<text x=\"50\" y=\"4\" w=\"20\" h=\"8\">B</text>"
                         "<text x=\"90\" y=\"1\" w=\"10\" h=\"5\">C</text>"
                         "<line x=\"5\" y=\"15\" w=\"100\" h=\"0\"/>"
                         "</band></template>",
                         QStringLiteral("design.xml"));
}

// Collects the detail band's elements as rectangles in list order, so a comparison also catches an
// operation that reorders elements.
QList<QRectF> detailRects(const PrintTemplate &t)
{
    QList<QRectF> out;
    for (const PrintElement &e : t.bands.at(1).elements)
        out << QRectF(e.x, e.y, e.w, e.h);
    return out;
}

// Keeps the given order and any duplicates. Alignment and same-size take the first entry as their
// reference, and bandsAndClipboard deletes with a repeated index.
Selection detail(std::initializer_list<int> indexes)
{
    Selection s;
    for (int i : indexes)
        s << ElementRef{1, i};
    return s;
}

using Operation = std::function<bool(PrintTemplate &)>;

// Uses data set H, so fields written as [H."…"] resolve. Its two rows hold 1200.5 and 10 in 金额,
// and their sum of 1210.50 is among the texts fieldListPrints expects.
PrintData billData()
{
    PrintData d;
    d.dataSet = QStringLiteral("H");
    d.title = QStringLiteral("销售出库单");
    d.reportInfo = QStringLiteral("开始日期：2026-01-01");
    d.rows = ReportResult(2002, d.title,
                          {{QStringLiteral("凭证编号"), ColumnType::Text},
                           {QStringLiteral("品名"), ColumnType::Text},
                           {QStringLiteral("金额"), ColumnType::Number},
                           {QStringLiteral("交易日期"), ColumnType::Date}});
    for (int i = 0; i < 2; ++i) {
        const int r = d.rows.appendRow();
        d.rows.setText(r, 0, QStringLiteral("SU2601010001"));
        d.rows.setText(r, 1, i == 0 ? QStringLiteral("苹果") : QStringLiteral("香蕉"));
        d.rows.setNumber(r, 2, i == 0 ? 1200.5 : 10);
        d.rows.setDate(r, 3, QDate(2026, 1, 5));
    }
    return d;
}

} // namespace

// Registers the std::function type with Qt's meta-type system so QTest data columns can carry it.
Q_DECLARE_METATYPE(Operation)

class TestPrintDesign : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fixes today's date so the print date is predictable: fieldListPrints expects
    // 打印日期：2026-02-20.
    void init() { setToday(QDate(2026, 2, 20)); }
    void cleanup() { setToday(QDate()); }

    // The designer's operations on the elements A (10,2 30×6), B (50,4 20×8), C (90,1 10×5) and the
    // line L (5,15 → 105,15); each change is one undo step that restores the template exactly.
    void editOperations_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QList<QRectF>>("expected"); // A, B, C, L afterwards
        const QRectF A(10, 2, 30, 6), B(50, 4, 20, 8), C(90, 1, 10, 5), L(5, 15, 100, 0);
        // Moves only A: x 10 + 5 = 15, and everything else stays untouched.
        QTest::newRow("move 5 mm right") << Operation([](PrintTemplate &t) { return moveElements(t, detail({0}), 5, 0); })
                                         << QList<QRectF>{{15, 2, 30, 6}, B, C, L};
        // A and B shift by the same fractional step, so tenths of a millimetre survive a move.
        QTest::newRow("move two by 0.1 mm") << Operation([](PrintTemplate &t) {
            return moveElements(t, detail({0, 1}), 0.1, -0.1);
        }) << QList<QRectF>{{10.1, 1.9, 30, 6}, {50.1, 3.9, 20, 8}, C, L};
        // C at (90, 1) moved by −100, −100 stops at (0, 0), the band's top-left corner, and keeps
        // its size.
        QTest::newRow("move stops at the band corner")
            << Operation([](PrintTemplate &t) { return moveElements(t, detail({2}), -100, -100); })
            << QList<QRectF>{A, B, {0, 0, 10, 5}, L};
        // The right handle changes only the width: 30 + 4 = 34, while x stays 10.
        QTest::newRow("right edge") << Operation([](PrintTemplate &t) {
            return resizeElement(t, {1, 0}, Handle::Right, 4, 0);
        }) << QList<QRectF>{{10, 2, 34, 6}, B, C, L};
        // The top-left handle moves the left and top edges while the right and bottom edges stay.
        // B (50, 4, 20, 8) moved by 5, 2 becomes x 55, y 6, width 20 − 5 = 15 and height 8 − 2 =
        // 6.
        QTest::newRow("top left corner") << Operation([](PrintTemplate &t) {
            return resizeElement(t, {1, 1}, Handle::TopLeft, 5, 2);
        }) << QList<QRectF>{A, {55, 6, 15, 6}, C, L};
        // Dragging A's left edge 100 mm right would pass its right edge at 40. Instead the width
        // stops at 0.5 and x follows to 40 − 0.5 = 39.5.
        QTest::newRow("never narrower than 0.5 mm") << Operation([](PrintTemplate &t) {
            return resizeElement(t, {1, 0}, Handle::Left, 100, 0);
        }) << QList<QRectF>{{39.5, 2, 0.5, 6}, B, C, L};
        // For a line, w and h are the offset to its end point, so the bottom-right handle moves
        // that end: w 100 − 20 = 80 and h 0 + 3 = 3.
        QTest::newRow("line end point") << Operation([](PrintTemplate &t) {
            return resizeElement(t, {1, 3}, Handle::BottomRight, -20, 3);
        }) << QList<QRectF>{A, B, C, {5, 15, 80, 3}};
        // Typed values are rounded to tenths of a millimetre: 91.24 becomes 91.2 and 12.06 becomes
        // 12.1.
        QTest::newRow("typed geometry") << Operation([](PrintTemplate &t) {
            return setGeometry(t, {1, 2}, QRectF(91.24, 1, 12.06, 4));
        }) << QList<QRectF>{A, B, {91.2, 1, 12.1, 4}, L};
        // The first chosen element, B, is the reference. A and C take x 50 and keep their sizes,
        // and B does not move.
        QTest::newRow("align left to the first chosen") << Operation([](PrintTemplate &t) {
            return alignElements(t, detail({1, 0, 2}), AlignEdge::Left);
        }) << QList<QRectF>{{50, 2, 30, 6}, B, {50, 1, 10, 5}, L};
        // Right edges meet A's at 10 + 30 = 40, so B, with width 20, moves to x 20.
        QTest::newRow("align right") << Operation([](PrintTemplate &t) {
            return alignElements(t, detail({0, 1}), AlignEdge::Right);
        }) << QList<QRectF>{A, {20, 4, 20, 8}, C, L};
        // Bottom edges meet B's at 4 + 8 = 12, so C, with height 5, moves to y 7.
        QTest::newRow("align bottom") << Operation([](PrintTemplate &t) {
            return alignElements(t, detail({1, 2}), AlignEdge::Bottom);
        }) << QList<QRectF>{A, B, {90, 7, 10, 5}, L};
        // A line joins alignment like any element: L's y takes A's top of 2.
        QTest::newRow("align top with a line") << Operation([](PrintTemplate &t) {
            return alignElements(t, detail({0, 3}), AlignEdge::Top);
        }) << QList<QRectF>{A, B, C, {5, 2, 100, 0}};
        // Centres meet A's at 2 + 6/2 = 5, so C, with height 5, moves to y 5 − 2.5 = 2.5.
        QTest::newRow("centre vertically") << Operation([](PrintTemplate &t) {
            return alignElements(t, detail({0, 2}), AlignEdge::VCenter);
        }) << QList<QRectF>{A, B, {90, 2.5, 10, 5}, L};
        // Every chosen element takes A's width of 30 and keeps its position.
        QTest::newRow("same width") << Operation([](PrintTemplate &t) {
            return sameSize(t, detail({0, 1, 2}), SizeSide::Width);
        }) << QList<QRectF>{A, {50, 4, 30, 8}, {90, 1, 30, 5}, L};
        // A takes B's height of 8 because B was chosen first.
        QTest::newRow("same height") << Operation([](PrintTemplate &t) {
            return sameSize(t, detail({1, 0}), SizeSide::Height);
        }) << QList<QRectF>{{10, 2, 30, 8}, B, C, L};
        // From 10 to 100 with 60 mm of elements: 15 mm gaps.
        QTest::newRow("distribute across") << Operation([](PrintTemplate &t) {
            // Elements are ordered by position, not by the selection order 2, 0, 1. The outer A
            // and C stay, and B moves to 40 + 15 = 55.
            return distribute(t, detail({2, 0, 1}), Axis::Horizontal);
        }) << QList<QRectF>{A, {55, 4, 20, 8}, C, L};
        // Top to bottom C, A, B, L from 1 to 15 with 19 mm of elements: gaps of −5/3 mm, so they overlap.
        QTest::newRow("distribute down") << Operation([](PrintTemplate &t) {
            // Working from C at 1: A goes to 1 + 5 − 5/3 ≈ 4.33, B to 4.33 + 6 − 5/3 ≈ 8.67, and L
            // to 8.67 + 8 − 5/3 = 15. The results are rounded to tenths, giving 4.3 and 8.7.
            return distribute(t, detail({0, 1, 2, 3}), Axis::Vertical);
        }) << QList<QRectF>{{10, 4.3, 30, 6}, {50, 8.7, 20, 8}, C, L};
        // Two elements leave no gaps to even out, so nothing changes and the operation reports
        // false.
        QTest::newRow("distribute needs three") << Operation([](PrintTemplate &t) {
            return distribute(t, detail({0, 1}), Axis::Horizontal);
        }) << QList<QRectF>{A, B, C, L};
        // A single element is its own reference, so aligning it changes nothing and reports false.
        QTest::newRow("align one alone") << Operation([](PrintTemplate &t) { return alignElements(t, detail({1}), AlignEdge::Left); })
                                         << QList<QRectF>{A, B, C, L};
    }
    void editOperations()
    {
        QFETCH(Operation, operation);
        QFETCH(QList<QRectF>, expected);
        const PrintTemplate original = designFixture();
        TemplateHistory history;
        history.reset(original);
        PrintTemplate t = original;
        // The operation's return value says whether it changed the template.
        const bool changed = operation(t);
        QCOMPARE(detailRects(t), expected);
        // Each operation must report a change exactly when the rectangles differ from the
        // fixture's, so the no-op rows expect false.
        QCOMPARE(changed, detailRects(original) != expected);
        // commit records a step only for a template that differs from the history's current one,
        // and undo succeeds only when a step was recorded.
        QCOMPARE(history.commit(t, QStringLiteral("修改")), changed);
        QCOMPARE(history.undo(), changed);
        // Undo gives back the whole original template, not only the detail rectangles.
        QCOMPARE(history.current(), original);
        if (changed) {
            // Redo reapplies the same template, so each change is one step in each direction.
            QVERIFY(history.redo());
            QCOMPARE(history.current(), t);
        }
        // What the designer saves reads back as what it shows.
        QCOMPARE(parseTemplate(writeTemplate(t), QStringLiteral("design.xml")), t);
    }

    // Bands resize, elements are added, deleted, copied and pasted; pasted copies sit 2 mm off.
    void bandsAndClipboard()
    {
        PrintTemplate t = designFixture();
        // Band heights are rounded to tenths: 24.26 becomes 24.3.
        QVERIFY(resizeBand(t, 1, 24.26));
        QCOMPARE(t.bands.at(1).heightMm, 24.3);
        // A height of 0 is raised to the 1 mm minimum.
        QVERIFY(resizeBand(t, 1, 0));
        QCOMPARE(t.bands.at(1).heightMm, 1.0);
        // Resizing to the height the band already has reports no change, and index 7, which has no
        // band, is refused.
        QVERIFY(!resizeBand(t, 1, 1));
        QVERIFY(!resizeBand(t, 7, 10));

        t = designFixture();
        PrintElement field;
        field.text = QStringLiteral("[H.\"品名\"]");
        field.x = 120.04;
        field.y = 50; // below the band: kept inside it
        field.w = 40;
        field.h = 6;
        // The 40 × 6 field is appended at index 4, after A, B, C and L. Its x of 120.04 rounds to
        // 120, and its y of 50 is pulled up to 19 inside the 20 mm band.
        const ElementRef added = insertElement(t, 1, field);
        QCOMPARE(added, (ElementRef{1, 4}));
        QCOMPARE(QRectF(elementAt(t, added)->x, elementAt(t, added)->y, 40, 6), QRectF(120, 19, 40, 6));

        // The clip holds copies of A and C.
        const QByteArray clip = copyElements(t, detail({0, 2}));
        QVERIFY(!clip.isEmpty());
        // Pasting into the header appends after its one element, [Title], at indexes 1 and 2, each
        // 2 mm off: A's (10, 2) becomes (12, 4).
        const Selection pasted = pasteElements(t, 0, clip);
        QCOMPARE(pasted, (Selection{{0, 1}, {0, 2}}));
        QCOMPARE(elementAt(t, pasted.at(0))->text, QStringLiteral("A"));
        QCOMPARE(QPointF(elementAt(t, pasted.at(0))->x, elementAt(t, pasted.at(0))->y), QPointF(12, 4));
        QCOMPARE(elementAt(t, pasted.at(1))->text, QStringLiteral("C"));
        // An empty selection copies nothing. A clip whose text holds [nosuch(1)] is refused with
        // TemplateError.
        QVERIFY(copyElements(t, {}).isEmpty());
        QVERIFY_THROWS_EXCEPTION(TemplateError,
                                 pasteElements(t, 0, "<template><band type=\"detail\"><text>[nosuch(1)]</text></band></template>"));

        // Indexes 3 and 0, with 0 repeated, remove L and A once each whatever the order. This
        // leaves B, C and the inserted field, since the paste went to the header.
        QVERIFY(deleteElements(t, detail({3, 0, 0})));
        QStringList left;
        for (const PrintElement &e : t.bands.at(1).elements)
            left << e.text;
        QCOMPARE(left, (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("[H.\"品名\"]")}));
        // An index past the band's end deletes nothing and reports false.
        QVERIFY(!deleteElements(t, detail({9})));
    }

    // Undo and redo walk the changes; a change after an undo drops the redo; the saved state is known.
    void history()
    {
        // b and c move A by 1 and 2 mm, and d moves B down 1 mm, giving four distinct states from
        // the same start.
        PrintTemplate a = designFixture(), b = a, c = a, d = a;
        moveElements(b, detail({0}), 1, 0);
        moveElements(c, detail({0}), 2, 0);
        moveElements(d, detail({1}), 0, 1);
        TemplateHistory h;
        h.reset(a);
        // Right after reset there is nothing to undo or redo, and the state counts as saved.
        QVERIFY(!h.canUndo() && !h.canRedo() && h.isClean());
        // Committing a template equal to the current one records no step.
        QVERIFY(!h.commit(a, QStringLiteral("无变化")));
        QVERIFY(h.commit(b, QStringLiteral("移动")));
        QVERIFY(h.commit(c, QStringLiteral("再移动")));
        // undoText and redoText give the commit text of the step that undo or redo would take.
        QCOMPARE(h.undoText(), QStringLiteral("再移动"));
        QVERIFY(!h.isClean());
        QVERIFY(h.undo());
        QCOMPARE(h.current(), b);
        // Marks b as the saved state. Cleanliness follows the current state, so redoing to c makes
        // the history dirty again.
        h.setClean();
        QCOMPARE(h.redoText(), QStringLiteral("再移动"));
        QVERIFY(h.redo());
        QVERIFY(!h.isClean());
        // Two undos reach a, and a third fails at the start of the history.
        QVERIFY(h.undo() && h.undo());
        QCOMPARE(h.current(), a);
        QVERIFY(!h.undo());
        // Redoing back to b restores the clean flag.
        QVERIFY(h.redo());
        QVERIFY(h.isClean());
        // A commit after an undo discards the redo of c. Undoing d then returns to b, which is
        // still the saved state.
        QVERIFY(h.commit(d, QStringLiteral("另一改动")));
        QVERIFY(!h.canRedo());
        QCOMPARE(h.current(), d);
        QVERIFY(h.undo());
        QCOMPARE(h.current(), b);
        QVERIFY(h.isClean());
    }

    // Every property the inspector edits survives writing and reading the template.
    void everyPropertyRoundTrips_data()
    {
        QTest::addColumn<Operation>("change");
        // Wraps an edit of A, band 1 element 0, as an operation that always reports a change.
        auto element = [](std::function<void(PrintElement &)> f) {
            return Operation([f](PrintTemplate &t) {
                f(t.bands[1].elements[0]);
                return true;
            });
        };
        QTest::newRow("geometry in tenths") << element([](PrintElement &e) {
            e.x = 12.3;
            e.y = 0.1;
            e.w = 99.9;
            e.h = 4.5;
        });
        QTest::newRow("text with markup characters")
            << element([](PrintElement &e) { e.text = QStringLiteral("<金额> & \"数量\" [H.\"品名\"]"); });
        QTest::newRow("font") << element([](PrintElement &e) { e.font = PrintFont{QStringLiteral("Noto Sans CJK SC"), 12.5, true}; });
        QTest::newRow("colour") << element([](PrintElement &e) { e.color = QStringLiteral("#0000ff"); });
        QTest::newRow("alignment") << element([](PrintElement &e) {
            e.align = HAlign::Right;
            e.valign = VAlign::Bottom;
        });
        QTest::newRow("centred, top") << element([](PrintElement &e) {
            e.align = HAlign::Center;
            e.valign = VAlign::Top;
        });
        QTest::newRow("word wrap") << element([](PrintElement &e) { e.wrap = true; });
        QTest::newRow("frame sides") << element([](PrintElement &e) { e.frame = FrameLeft | FrameBottom; });
        QTest::newRow("all frames, thick") << element([](PrintElement &e) {
            e.frame = FrameAll;
            e.lineWidth = 0.5;
        });
        QTest::newRow("not printed") << element([](PrintElement &e) { e.print = false; });
        // A line keeps a negative h, so it runs upward from its start.
        QTest::newRow("a line going up") << element([](PrintElement &e) {
            e.kind = ElementKind::Line;
            e.text.clear();
            e.w = 50;
            e.h = -3.5;
        });
        QTest::newRow("a box") << element([](PrintElement &e) {
            e.kind = ElementKind::Box;
            e.text.clear();
            e.lineWidth = 0.3;
        });
        QTest::newRow("an image") << element([](PrintElement &e) {
            e.kind = ElementKind::Image;
            e.text = QStringLiteral("logo.png");
        });
        QTest::newRow("columns") << element([](PrintElement &e) {
            e.kind = ElementKind::Columns;
            e.text.clear();
            e.part = ColumnsPart::Footer;
            e.fields = QStringLiteral("品名,金额");
            e.frame = FrameAll;
        });
        // Band 0 is the header.
        QTest::newRow("band height and repeat") << Operation([](PrintTemplate &t) {
            t.bands[0].heightMm = 14.5;
            t.bands[0].repeat = true;
            return true;
        });
        // Appends a child band after the detail band, with a fill flag and a reserve in
        // millimetres.
        QTest::newRow("fill rule") << Operation([](PrintTemplate &t) {
            PrintBand child;
            child.kind = BandKind::Child;
            child.fill = true;
            child.reserveMm = 20.5;
            t.bands << child;
            return true;
        });
        QTest::newRow("rows per form") << Operation([](PrintTemplate &t) {
            t.bands[1].rowsPerPage = 6;
            return true;
        });
        QTest::newRow("page preset") << Operation([](PrintTemplate &t) {
            t.page.preset = QStringLiteral("三等分");
            t.page.widthMm = 241;
            t.page.heightMm = 93.1;
            return true;
        });
        QTest::newRow("custom page") << Operation([](PrintTemplate &t) {
            // An empty preset with an explicit size must also survive the round trip.
            t.page.preset.clear();
            t.page.widthMm = 190.5;
            t.page.heightMm = 101.6;
            return true;
        });
        QTest::newRow("landscape") << Operation([](PrintTemplate &t) {
            t.page.orientation = PageOrientation::Landscape;
            return true;
        });
        QTest::newRow("orientation by the columns") << Operation([](PrintTemplate &t) {
            t.page.orientation = PageOrientation::Auto;
            return true;
        });
        QTest::newRow("margins") << Operation([](PrintTemplate &t) {
            t.page.leftMm = 6.35;
            t.page.rightMm = 0;
            t.page.topMm = 12.7;
            t.page.bottomMm = 3;
            return true;
        });
        QTest::newRow("background") << Operation([](PrintTemplate &t) {
            t.background = PrintBackground{QStringLiteral("扫描/二等分.jpg"), 1.5, 2, 241, 139.7, 0.3, true};
            return true;
        });
        QTest::newRow("title and font") << Operation([](PrintTemplate &t) {
            t.title = QStringLiteral("销售单（套打）");
            t.font = PrintFont{QStringLiteral("宋体"), 9, true};
            return true;
        });
    }
    void everyPropertyRoundTrips()
    {
        QFETCH(Operation, change);
        PrintTemplate t = designFixture();
        change(t);
        // Guards the data: a change that left the template equal to the fixture would make the
        // round trip prove nothing.
        QVERIFY(!(t == designFixture()));
        const PrintTemplate back = parseTemplate(writeTemplate(t), QStringLiteral("design.xml"));
        // The written XML, read again, must equal the edited template in everything operator==
        // compares.
        QCOMPARE(back, t);
    }

    // The field list: every field of the data, capital amounts and sums of its figures, the print's
    // information and page numbers; each one, dropped on a band, prints.
    void fieldListPrints()
    {
        const PrintData data = billData();
        const QList<DesignField> fields = designFields(data);
        QStringList texts;
        for (const DesignField &f : fields)
            texts << f.text;
        // These are samples: a plain column field, the amount formatted with '0.00', its
        // capital-amount form, the report information and the page-number line.
        for (const QString &expected :
             {QStringLiteral("[H.\"品名\"]"), QStringLiteral("[format(H.\"金额\", '0.00')]"), QStringLiteral("[num_str(H.\"金额\")]"),
              QStringLiteral("[ReportInfo]"), QStringLiteral("第 [Page] 页 共 [Pages] 页")})
            QVERIFY2(texts.contains(expected), qPrintable(expected));
        PrintTemplate t = designFixture();
        // Each field becomes a 60 × 6 text in the header band, placed wherever insertElement puts
        // it.
        for (const DesignField &f : fields) {
            PrintElement e;
            e.text = f.text;
            e.w = 60;
            e.h = 6;
            insertElement(t, 0, e);
        }
        // Laying out the template after writing and reading it checks that what the designer saves
        // is what prints.
        const LaidOutDocument doc =
            layoutPrint(parseTemplate(writeTemplate(t), QStringLiteral("design.xml")), data, QStringLiteral("design.xml"));
        QStringList printed;
        for (const PageItem &i : doc.pages.first().items)
            printed << i.text;
        // The amount shown is 1200.5 formatted as 1200.50, and 1210.50 is the sum of 1200.5 and
        // 10. The print date comes from the clock set in init, and a single page gives 第 1 页 共 1
        // 页.
        for (const QString &expected :
             {QStringLiteral("苹果"), QStringLiteral("1200.50"), CapitalAmountText(1200.5), QStringLiteral("1210.50"),
              QStringLiteral("开始日期：2026-01-01"), QStringLiteral("打印日期：2026-02-20"), QStringLiteral("第 1 页 共 1 页")})
            QVERIFY2(printed.contains(expected), qPrintable(expected + QLatin1Char('\n') + printed.join(QLatin1Char('|'))));
    }
};

VELMORA_TEST(TestPrintDesign)
#include "tst_print_design.moc"
