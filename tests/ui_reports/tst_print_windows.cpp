/*
 * Drives the print side of the reports through real windows: the preview of a laid-out document,
 * the print commands of report, ledger and document windows, the print right check, the template
 * source window and the printer calibration dialog. Each test builds a fresh ReportWindowSet of
 * sample data, and init pins today to 2026-01-31 while cleanup clears it, so dates in prints and
 * exports stay fixed. MessageBoxAnswerer records the messages shown, read back through lastText,
 * and PrintWindowWatcher counts the preview dialogs that open through windows() and hands each one
 * to its callback.
 */
#include "report_window_helpers.h"
#include "xlsx_reader.h"

#include "app/form_factory_window.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "documents/edit_form.h"
#include "reports/deal_in_form.h"
#include "reports/ledger_form.h"
#include "reports/print_calibration.h"
#include "reports/print_calibration_dialog.h"
#include "reports/print_catalogue.h"
#include "reports/print_preview_window.h"
#include "security/rights.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace velmora;
using namespace velmora::reports;
using namespace velmora::test;

namespace {

// Reads the whole file as bytes; a file that can't be opened gives an empty array, so the
// startsWith checks on it fail instead of reading anything.
QByteArray fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPrintWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setToday(QDate(2026, 1, 31)); }
    void cleanup() { setToday(QDate()); }

    // The preview shows the pages, turns them with PgDn/PgUp, exports every format under the suggested
    // name, and Esc closes it.
    void previewPagesExportAndKeys()
    {
        ReportWindowSet data;
        // documentPrint gives the template name and the filled data of the bill numbered SU1 from
        // the sample database.
        DocumentPrint p = documentPrint(data.set.db(), QStringLiteral("SU1"));
        // Sixteen more lines: the bill runs over two pages.
        for (int i = 0; i < 16; ++i) {
            // Each added row copies every column of row 0, so the extra lines carry real values
            // for the layout to place.
            const int r = p.data.rows.appendRow();
            for (int c = 0; c < p.data.rows.columnCount(); ++c)
                p.data.rows.setValue(r, c, p.data.rows.value(0, c));
        }
        // Laid out from the templates under the app directory; with the sixteen copies the test
        // expects three pages before any window opens.
        const LaidOutDocument doc = preparePrint(data.set.appDir(), p.templateName, p.data);
        QCOMPARE(doc.pages.size(), 3);
        TPrintPreviewFrm frm(doc);
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        // The label counts from page 1; two PageDown presses step from page 1 to page 3.
        QCOMPARE(frm.pageLabel->text(), QStringLiteral("第 1 页 共 3 页"));
        QTest::keyClick(&frm, Qt::Key_PageDown);
        QTest::keyClick(&frm, Qt::Key_PageDown);
        QCOMPARE(frm.pageLabel->text(), QStringLiteral("第 3 页 共 3 页"));
        // PageDown on the last page keeps it there: currentPage stays 3 and the turning doesn't
        // wrap round.
        QTest::keyClick(&frm, Qt::Key_PageDown);
        QCOMPARE(frm.currentPage(), 3);
        QTest::keyClick(&frm, Qt::Key_PageUp);
        QCOMPARE(frm.pageLabel->text(), QStringLiteral("第 2 页 共 3 页"));
        // The suggested name is the bill number with the format's extension.
        QVERIFY(frm.suggestedPath(QStringLiteral("pdf")).endsWith(QStringLiteral("/SU1.pdf")));

        QTemporaryDir dir;
        // A PDF file must begin with the %PDF marker.
        QVERIFY(frm.exportTo(QStringLiteral("pdf"), dir.filePath(QStringLiteral("SU1.pdf"))));
        QVERIFY(fileText(dir.filePath(QStringLiteral("SU1.pdf"))).startsWith("%PDF"));
        // One PNG export writes a file per page, with -1, -2 and -3 put before the extension of
        // the given path; each must begin with the PNG signature.
        QVERIFY(frm.exportTo(QStringLiteral("png"), dir.filePath(QStringLiteral("SU1.png"))));
        for (int page = 1; page <= 3; ++page)
            QVERIFY(fileText(dir.filePath(QStringLiteral("SU1-%1.png").arg(page))).startsWith("\x89PNG"));
        QVERIFY(frm.exportTo(QStringLiteral("html"), dir.filePath(QStringLiteral("SU1.html"))));
        const QString html = QString::fromUtf8(fileText(dir.filePath(QStringLiteral("SU1.html"))));
        // One page block per laid-out page, the total in capital numerals, and sizes written in
        // millimetres.
        QCOMPARE(html.count(QStringLiteral("class=\"page\"")), 3);
        QVERIFY(html.contains(QStringLiteral("肆佰陆拾元整")) && html.contains(QStringLiteral("216.00mm")));
        QVERIFY(frm.exportTo(QStringLiteral("txt"), dir.filePath(QStringLiteral("SU1.txt"))));
        const QString text = QString::fromUtf8(fileText(dir.filePath(QStringLiteral("SU1.txt"))));
        // The three pages of the text export are split by form feeds, so two of them.
        QCOMPARE(text.count(QLatin1Char('\f')), 2);
        QVERIFY(text.contains(QStringLiteral("销售出库单")) && text.contains(QStringLiteral("No: SU1")));
        QVERIFY(frm.exportTo(QStringLiteral("xlsx"), dir.filePath(QStringLiteral("SU1.xlsx"))));
        QVERIFY(readXlsx(dir.filePath(QStringLiteral("SU1.xlsx"))).lines().join(QLatin1Char('\n')).contains(QStringLiteral("东方商场")));

        // Esc closes the preview, which leaves it hidden.
        QTest::keyClick(&frm, Qt::Key_Escape);
        QVERIFY(!frm.isVisible());
    }

    // The print commands of the windows: refused without data, the preview of the right template with it.
    void reportWindowPrint()
    {
        ReportWindowSet data;
        MessageBoxAnswerer answers;
        QStringList titles;
        PrintWindowWatcher watcher([&](QDialog *w) { titles << w->windowTitle(); });
        auto frm = openReport(3003);
        // Before RunReport there is no result: printReport returns false, shows the refusal and
        // opens no preview.
        QVERIFY(!frm->printReport(1));
        QCOMPARE(answers.lastText(), QStringLiteral("没有数据，不能打印！"));
        QCOMPARE(watcher.windows(), 0);
        // Once the report has run, the tool bar button opens exactly one preview, titled after the
        // report.
        QVERIFY(frm->RunReport());
        frm->TBPrint->click();
        QCOMPARE(titles, QStringList{QStringLiteral("打印预览 - 存货一览表")});
        // Ctrl+P prints from anywhere in the window.
        frm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm.get()));
        // The key goes to the grid, a child, and still reaches the window's print command; the
        // count of 2 includes the preview opened by the button.
        QTest::keySequence(frm->grid, QKeySequence::Print);
        QCOMPARE(watcher.windows(), 2);
    }

    // Every print of the windows asks the 打印 right of what it prints; without it nothing opens.
    void printsAskThePrintRight_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("refusal");
        // Each row pairs a print target with the refusal that names it: a report window for 3003
        // and the receipt of 2003.
        QTest::newRow("report window") << 3003 << QStringLiteral("您不具有打印【存货一览表】的权限！");
        QTest::newRow("receipt") << 2003 << QStringLiteral("您不具有打印【收款收据】的权限！");
    }
    void printsAskThePrintRight()
    {
        QFETCH(int, code);
        QFETCH(QString, refusal);
        ReportWindowSet data;
        // Default rights for 张三, then only the row of this billtype gets the narrower priority
        // string; the second update below sets it to all ones.
        CreateDefaultRights(data.set.db(), QStringLiteral("张三"));
        data.set.db().exec(QStringLiteral("update t_right set priority='1111011' where empid='张三' and billtype=%1").arg(code));
        // With 张三 as the current operator the print check reads his rows of t_right.
        data.set.session().CurrentOperator = QStringLiteral("张三");
        MessageBoxAnswerer answers;
        PrintWindowWatcher watcher([](QDialog *) {});
        // Code 2003 prints the receipt RC1 straight through ShowPrintPreview; any other code
        // prints through its report window after running it.
        auto print = [&] {
            if (code == 2003) {
                const DocumentPrint p = documentPrint(data.set.db(), QStringLiteral("RC1"));
                ShowPrintPreview(nullptr, p.templateName, p.data);
                return;
            }
            auto frm = openReport(code);
            QVERIFY(frm->RunReport());
            frm->printReport(1);
        };
        print();
        // Refused: the message names the report and no preview opens.
        QCOMPARE(answers.lastText(), refusal);
        QCOMPARE(watcher.windows(), 0);
        data.set.db().exec(QStringLiteral("update t_right set priority='1111111' where empid='张三' and billtype=%1").arg(code));
        print();
        // With the full priority string the same print opens one preview.
        QCOMPARE(watcher.windows(), 1);
    }

    void documentPrintNeedsANumber()
    {
        ReportWindowSet data;
        MessageBoxAnswerer answers;
        PrintWindowWatcher watcher([](QDialog *) {});
        // The edit form is built for function 2003, chosen before the factory call because the
        // form takes the current function from the session.
        SelectFunction(2003);
        session().CurrentFunction.editMode = 1;
        // The factory returns a QDialog made without a parent; the unique_ptr deletes it when the
        // test ends.
        auto frm = std::unique_ptr<QDialog>(FormFactory::createForm(FormKind::TBalanceFrm, nullptr));
        QVERIFY(frm);
        frm->show();
        auto *edit = dynamic_cast<TEditFrm *>(frm.get());
        QVERIFY(edit);
        // With EdtID still empty the print button refuses and opens nothing.
        edit->TBPrint->click();
        QCOMPARE(answers.lastText(), QStringLiteral("没有数据，不能进行此操作！"));
        QCOMPARE(watcher.windows(), 0);
        edit->EdtID->setText(QStringLiteral("RC1"));
        // Once RC1 is in EdtID, PrintDocument opens one preview.
        edit->PrintDocument(1);
        QCOMPARE(watcher.windows(), 1);
        // From the keyboard while typing in the header: Ctrl+P, and Alt+P of the 打印(&P) button.
        frm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm.get()));
        // Picks the first visible, enabled, writable and empty line edit as the field being typed
        // in; its empty text lets the end of the test prove that Alt+P typed nothing into it.
        QLineEdit *typing = nullptr;
        for (QLineEdit *e : frm->findChildren<QLineEdit *>())
            if (!typing && e->isVisible() && e->isEnabled() && !e->isReadOnly() && e->text().isEmpty())
                typing = e;
        QVERIFY(typing);
        typing->setFocus();
        // Ctrl+P from inside the field prints, the second preview.
        QTest::keySequence(typing, QKeySequence::Print);
        QCOMPARE(watcher.windows(), 2);
        QTest::keyClick(typing, Qt::Key_P, Qt::AltModifier);
        QTRY_COMPARE(watcher.windows(), 3); // a mnemonic clicks the button a moment later
        // The Alt+P went to the button and not into the field, which stays empty.
        QCOMPARE(typing->text(), QString());
    }

    // Ledgers and 3015 print what their grid holds; an empty detail ledger prints its one empty record.
    void ledgerAndStatementPrint()
    {
        ReportWindowSet data;
        QList<int> pages;
        // qobject_cast checks that each opened dialog is a preview and records its page count.
        PrintWindowWatcher watcher([&](QDialog *w) {
            auto *preview = qobject_cast<TPrintPreviewFrm *>(w);
            QVERIFY(preview);
            pages << preview->pageCount();
        });
        SelectFunction(3022);
        TPayBalanceFrm ledger;
        ledger.show();
        // The 3022 ledger prints through printLedger; the 3015 statement below through its tool
        // bar button.
        ledger.printLedger(1);
        SelectFunction(3015);
        TDealInFrm statement;
        statement.show();
        statement.TBPrint->click();
        // One page each: the detail ledger has no rows and still prints its single empty record.
        QCOMPARE(pages, (QList<int>{1, 1}));
    }

    // The design twin: the template's source beside a live preview; a broken template is named with
    // its line and not saved; a good one is saved to reports/ and used by the next print.
    void templateSourceWindow()
    {
        ReportWindowSet data;
        MessageBoxAnswerer answers;
        const DocumentPrint p = documentPrint(data.set.db(), QStringLiteral("SU1"));
        // The source window lays out the template with the bill's data as soon as it is built, so
        // it shows one page at once.
        TTemplateSourceFrm frm(p.templateName, p.data);
        frm.show();
        QVERIFY(frm.laidOut().pages.size() == 1);
        QVERIFY(frm.statusLabel->text().contains(QStringLiteral("共 1 页")));
        QString text = frm.source->toPlainText();
        // Swapping num_str for an unknown function big makes refresh fail: the status names the
        // function, save refuses and no file is written.
        frm.source->setPlainText(QString(text).replace(QStringLiteral("[num_str(H.\"总金额\")]"), QStringLiteral("[big(H.\"总金额\")]")));
        QVERIFY(!frm.refresh());
        QVERIFY2(frm.statusLabel->text().contains(QStringLiteral("不认识的函数 big")), qPrintable(frm.statusLabel->text()));
        QVERIFY(!frm.save());
        QVERIFY(!QFile::exists(frm.filePath()));
        // An edit starting again from the original source is valid; refresh and save succeed and
        // the file exists afterwards.
        frm.source->setPlainText(QString(text).replace(QStringLiteral("合计金额: "), QStringLiteral("大写合计: ")));
        QVERIFY(frm.refresh());
        QVERIFY(frm.save());
        QVERIFY(QFile::exists(frm.filePath()));
        // The next preparePrint from the app directory reads the saved template, so the changed
        // label now stands before the amount in words.
        const LaidOutDocument doc = preparePrint(data.set.appDir(), p.templateName, p.data);
        bool found = false;
        for (const PageItem &i : doc.pages.first().items)
            found = found || i.text == QStringLiteral("大写合计: 肆佰陆拾元整");
        QVERIFY(found);
    }

    // 打印校准: a printer's offset typed in and saved lands in config.ini by the printer's name; the
    // preview prints to that printer moved by it and exports unmoved; the calibration page shows the
    // typed offset.
    void calibrationDialogAndPrinterOffset()
    {
        ReportWindowSet data;
        MessageBoxAnswerer answers;
        const DocumentPrint p = documentPrint(data.set.db(), QStringLiteral("SU1"));
        const LoadedTemplate t = loadTemplate(session().AppDir, p.templateName);
        TPrintCalibrationDlg dlg(&t.tpl, p.templateName);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // An empty printer name is refused on save with a message asking for one.
        dlg.printerBox->setCurrentText(QString());
        QTest::mouseClick(dlg.BtnSave, Qt::LeftButton);
        QCOMPARE(answers.lastText(), QStringLiteral("请选择或输入打印机名称！"));
        dlg.printerBox->setCurrentText(QStringLiteral("OKI 5860SP"));
        // Typed by keyboard: select the value and type the millimetres.
        dlg.offsetX->setFocus();
        dlg.offsetX->selectAll();
        QTest::keyClicks(dlg.offsetX, QStringLiteral("2.5"));
        dlg.offsetY->setFocus();
        dlg.offsetY->selectAll();
        QTest::keyClicks(dlg.offsetY, QStringLiteral("-1"));
        // The two typed offsets come first; the two further values stay at 1.
        QCOMPARE(dlg.calibration(), (PrintCalibration{2.5, -1, 1, 1}));
        const LaidOutDocument page = dlg.calibrationDocument();
        bool crossMoved = false;
        // A 12 mm line of the calibration cross lies at 16.5, 19; with the shift of x + 2.5 and y
        // − 1 checked below, that is a cross drawn at 14, 20 and moved.
        for (const PageItem &i : page.pages.first().items)
            crossMoved = crossMoved || (i.kind == ElementKind::Line && i.w == 12 && qAbs(i.x - 16.5) < 1e-9 && qAbs(i.y - 19) < 1e-9);
        QVERIFY(crossMoved);
        // A good save closes the dialog and stores the values in config.ini under the printer's
        // name.
        QTest::mouseClick(dlg.BtnSave, Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(calibrationFor(session().configPath(), QStringLiteral("OKI 5860SP")), (PrintCalibration{2.5, -1, 1, 1}));

        // Opening the dialog again on that printer shows its values.
        TPrintCalibrationDlg again;
        again.printerBox->setCurrentText(QStringLiteral("OKI 5860SP"));
        QCOMPARE(again.offsetX->value(), 2.5);
        QCOMPARE(again.offsetY->value(), -1.0);

        const LaidOutDocument doc = preparePrint(data.set.appDir(), p.templateName, p.data);
        TPrintPreviewFrm frm(doc);
        // documentForPrinter moves each item by the calibration of the named printer; a printer
        // without one gets the items unmoved, and the item count stays the same.
        const LaidOutDocument toPrinter = frm.documentForPrinter(QStringLiteral("OKI 5860SP"));
        const LaidOutDocument toOther = frm.documentForPrinter(QStringLiteral("另一台打印机"));
        QCOMPARE(toPrinter.pages.first().items.size(), doc.pages.first().items.size());
        for (int i = 0; i < doc.pages.first().items.size(); ++i) {
            QCOMPARE(toPrinter.pages.first().items.at(i).x, doc.pages.first().items.at(i).x + 2.5);
            QCOMPARE(toPrinter.pages.first().items.at(i).y, doc.pages.first().items.at(i).y - 1);
            QCOMPARE(toOther.pages.first().items.at(i).x, doc.pages.first().items.at(i).x);
        }
        // The background button only shows for a template with a scanned form.
        QVERIFY(!frm.TBBackground->isVisible());
    }
};

VELMORA_TEST(TestPrintWindows)
#include "tst_print_windows.moc"
