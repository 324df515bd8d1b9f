#include "report_window_helpers.h"

#include "app/message_box_dialog.h"
#include "app/session.h"
#include "reports/print_catalogue.h"
#include "reports/print_design.h"
#include "reports/print_design_canvas_widget.h"
#include "reports/print_design_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTreeWidget>

using namespace velmora;
using namespace velmora::reports;
using namespace velmora::test;

namespace {

// The first element whose text holds `part`.
ElementRef findElement(const PrintTemplate &t, const QString &part)
{
    for (const ElementRef &r : allElements(t)) {
        if (elementAt(t, r)->text.contains(part))
            return r;
    }
    return {};
}

int bandOf(const PrintTemplate &t, BandKind kind)
{
    for (int b = 0; b < t.bands.size(); ++b) {
        if (t.bands.at(b).kind == kind)
            return b;
    }
    return -1;
}

// A mouse drag on the sheet as a user makes it: press, move with the button held, release.
void drag(QWidget *canvas, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mousePress(canvas, Qt::LeftButton, modifiers, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), canvas->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, modifiers, to);
}

const PageItem *printedItem(const LaidOutDocument &doc, const QString &prefix)
{
    for (const PageItem &i : doc.pages.first().items) {
        if (i.text.startsWith(prefix))
            return &i;
    }
    return nullptr;
}

QByteArray fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestReportDesigner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setToday(QDate(2026, 1, 31)); }
    void cleanup() { setToday(QDate()); }

    // The amount in words of the sales bill: moved 5 mm right by mouse, undone and redone; moved by
    // the arrow keys (a grid step, Shift 0.1 mm); saved, and the next print has it there; a second
    // save keeps the first as .bak; 恢复默认模板 brings the default back.
    void moveTheAmountInWords()
    {
        ReportWindowSet data;
        MessageBoxAnswerer answers;
        const DocumentPrint p = documentPrint(data.set.db(), QStringLiteral("SU1"));
        TReportDesignFrm frm(p.templateName, p.data);
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        const PrintTemplate original = frm.designTemplate();
        const ElementRef words = findElement(original, QStringLiteral("num_str"));
        QVERIFY(words.isValid());
        const double x0 = elementAt(original, words)->x;

        const QPoint from = frm.canvas->elementRect(words).center().toPoint();
        drag(frm.canvas, from, from + QPoint(qRound(5 * frm.canvas->pixelsPerMm()), 0));
        QCOMPARE(elementAt(frm.designTemplate(), words)->x, x0 + 5);
        QCOMPARE(frm.canvas->selection(), Selection{words});
        QVERIFY(frm.source->toPlainText().contains(QStringLiteral("x=\"%1\" y=\"0\" w=\"108\"").arg(x0 + 5)));
        QVERIFY(frm.windowTitle().endsWith(QLatin1String(" *")));
        frm.TBUndo->trigger();
        QCOMPARE(frm.designTemplate(), original);
        frm.TBRedo->trigger();
        QCOMPARE(elementAt(frm.designTemplate(), words)->x, x0 + 5);
        frm.undo();

        // By keyboard, on the 5 mm grid.
        frm.gridBox->setCurrentIndex(frm.gridBox->findData(5.0));
        frm.canvas->setFocus();
        QTest::keyClick(frm.canvas, Qt::Key_Right);
        QCOMPARE(elementAt(frm.designTemplate(), words)->x, x0 + 5);
        QTest::keyClick(frm.canvas, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(frm.canvas, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(elementAt(frm.designTemplate(), words)->x, x0 + 5.2);
        QTest::keySequence(&frm, QKeySequence::Undo);
        QTest::keySequence(&frm, QKeySequence::Undo);
        QCOMPARE(elementAt(frm.designTemplate(), words)->x, x0 + 5);

        QTest::keySequence(&frm, QKeySequence::Save);
        QVERIFY(QFile::exists(frm.filePath()));
        QVERIFY(!frm.windowTitle().endsWith(QLatin1String(" *")));
        const LaidOutDocument printed = preparePrint(data.set.appDir(), p.templateName, p.data);
        const PageItem *amount = printedItem(printed, QStringLiteral("合计金额"));
        QVERIFY(amount);
        QCOMPARE(amount->x, original.page.leftMm + x0 + 5);

        // Another change saved: the file before it stays as .bak.
        QTest::keyClick(frm.canvas, Qt::Key_Down, Qt::ShiftModifier);
        QVERIFY(frm.save());
        const PrintTemplate backup = parseTemplate(fileText(frm.filePath() + QStringLiteral(".bak")), QStringLiteral("bak"));
        QCOMPARE(elementAt(backup, words)->x, x0 + 5);
        QCOMPARE(elementAt(backup, words)->y, elementAt(original, words)->y);

        answers.queueButton(1);
        frm.TBDefault->trigger();
        QCOMPARE(frm.designTemplate(), parseTemplate(defaultTemplateText(p.templateName), p.templateName));
        QVERIFY(frm.save());
        QCOMPARE(printedItem(preparePrint(data.set.appDir(), p.templateName, p.data), QStringLiteral("合计金额"))->x,
                 original.page.leftMm + x0);
    }

    // The field list, the inspector, several elements at once, the print flag, the band and page
    // properties, copy, paste and delete — each one undoable, the source pane in step.
    void fieldsInspectorAndSelection()
    {
        ReportWindowSet data;
        MessageBoxAnswerer answers;
        const DocumentPrint p = documentPrint(data.set.db(), QStringLiteral("SU1"));
        TReportDesignFrm frm(p.templateName, p.data);
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        const PrintTemplate original = frm.designTemplate();
        const int header = bandOf(original, BandKind::Header);
        const int detail = bandOf(original, BandKind::Detail);

        // A field inserted from the list with Enter lands in the current band, chosen.
        frm.canvas->setCurrentBand(header);
        const QList<QTreeWidgetItem *> found = frm.fieldList->findItems(QStringLiteral("经手人"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        frm.fieldList->setCurrentItem(found.first());
        frm.fieldList->setFocus();
        QTest::keyClick(frm.fieldList, Qt::Key_Return);
        const ElementRef added{header, int(original.bands.at(header).elements.size())};
        QCOMPARE(elementAt(frm.designTemplate(), added)->text, QStringLiteral("[H.\"经手人\"]"));
        QCOMPARE(frm.canvas->selection(), Selection{added});

        // Typed into the inspector: position and text.
        frm.propX->setFocus();
        frm.propX->selectAll();
        QTest::keyClicks(frm.propX, QStringLiteral("10.5"));
        QTest::keyClick(frm.propX, Qt::Key_Return);
        QCOMPARE(elementAt(frm.designTemplate(), added)->x, 10.5);
        frm.propText->setFocus();
        // (Chinese text comes from the input method, not as key strokes.)
        frm.propText->setText(QStringLiteral("经手: [H.\"经手人\"]"));
        QTest::keyClick(frm.propText, Qt::Key_Return);
        QCOMPARE(elementAt(frm.designTemplate(), added)->text, QStringLiteral("经手: [H.\"经手人\"]"));
        QVERIFY(frm.source->toPlainText().contains(QStringLiteral("x=\"10.5\"")));
        // A misspelt function is refused with the reason; the element keeps its text.
        frm.propText->selectAll();
        QTest::keyClicks(frm.propText, QStringLiteral("[big(1)]"));
        QTest::keyClick(frm.propText, Qt::Key_Return);
        QVERIFY2(frm.statusLabel->text().contains(QStringLiteral("不认识的函数 big")), qPrintable(frm.statusLabel->text()));
        QCOMPARE(elementAt(frm.designTemplate(), added)->text, QStringLiteral("经手: [H.\"经手人\"]"));

        // Not printed: laid out for the preview, left off the paper.
        frm.propPrint->click();
        QCOMPARE(elementAt(frm.designTemplate(), added)->print, false);
        const PageItem *kept = printedItem(frm.laidOut(), QStringLiteral("经手: "));
        QVERIFY(kept && !kept->printed);
        QVERIFY(!printedItem(printedItemsOnly(frm.laidOut()), QStringLiteral("经手: ")));

        // Two chosen by click and Ctrl+click, aligned to the first one's top.
        const ElementRef date = findElement(frm.designTemplate(), QStringLiteral("交易日期"));
        const ElementRef number = findElement(frm.designTemplate(), QStringLiteral("凭证编号"));
        QTest::mouseClick(frm.canvas, Qt::LeftButton, Qt::NoModifier, frm.canvas->elementRect(date).center().toPoint());
        QTest::mouseClick(frm.canvas, Qt::LeftButton, Qt::ControlModifier, frm.canvas->elementRect(number).center().toPoint());
        QCOMPARE(frm.canvas->selection(), (Selection{date, number}));
        QVERIFY(frm.TBAlignTop->isEnabled() && !frm.TBDistributeH->isEnabled());
        frm.TBAlignTop->trigger();
        QCOMPARE(elementAt(frm.designTemplate(), number)->y, elementAt(frm.designTemplate(), date)->y);
        frm.TBSameWidth->trigger();
        QCOMPARE(elementAt(frm.designTemplate(), number)->w, elementAt(frm.designTemplate(), date)->w);

        // Copy and paste on the sheet: the copies 2 mm off, then deleted with Del.
        const int before = int(frm.designTemplate().bands.at(header).elements.size());
        frm.canvas->setFocus();
        QTest::keySequence(frm.canvas, QKeySequence::Copy);
        QTest::keySequence(frm.canvas, QKeySequence::Paste);
        QCOMPARE(frm.designTemplate().bands.at(header).elements.size(), before + 2);
        const PrintElement &copy = frm.designTemplate().bands.at(header).elements.at(before);
        QCOMPARE(copy.x, elementAt(frm.designTemplate(), date)->x + 2);
        QCOMPARE(frm.canvas->selection().size(), 2);
        QTest::keyClick(frm.canvas, Qt::Key_Delete);
        QCOMPARE(frm.designTemplate().bands.at(header).elements.size(), before);

        // The band: rows per form on the detail; the page: a preset.
        frm.canvas->setCurrentBand(detail);
        frm.bandRows->setFocus();
        frm.bandRows->selectAll();
        QTest::keyClicks(frm.bandRows, QStringLiteral("5"));
        QTest::keyClick(frm.bandRows, Qt::Key_Return);
        QCOMPARE(frm.designTemplate().bands.at(detail).rowsPerPage, 5);
        QVERIFY(frm.source->toPlainText().contains(QStringLiteral("rows=\"5\"")));
        frm.pagePreset->setCurrentIndex(frm.pagePreset->findText(QStringLiteral("二等分")));
        Q_EMIT frm.pagePreset->activated(frm.pagePreset->currentIndex());
        QCOMPARE(QSizeF(frm.designTemplate().page.widthMm, frm.designTemplate().page.heightMm), QSizeF(241, 139.7));
        QCOMPARE(frm.laidOut().pageWidthMm, 241.0);

        // Every step undoes, back to the template as opened.
        int steps = 0;
        while (frm.history().canUndo() && steps < 50) {
            frm.TBUndo->trigger();
            ++steps;
        }
        QCOMPARE(frm.designTemplate(), original);
        QVERIFY(steps >= 9);

        // Closing with changes asks to save; 否 leaves the file alone.
        frm.TBRedo->trigger();
        answers.queueButton(2);
        frm.TBQuit->trigger();
        QCOMPARE(answers.lastText(), QStringLiteral("模板已修改，是否保存？"));
        QVERIFY(!QFile::exists(frm.filePath()));
    }
};

VELMORA_TEST(TestReportDesigner)
#include "tst_report_designer.moc"
