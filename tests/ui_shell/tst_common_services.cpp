/*
 * Tests the shared UI services: ShowMessageBox and AskText on real modal boxes, MessageBoxAnswerer
 * in their place, Qt's Chinese translations, Enter handling in TRootFrm, the grid helpers,
 * ClearInputs and the wait window. A real box blocks in its own event loop. So each such test
 * first calls whenModalShown, whose callback reads what the box shows into local variables and
 * then presses a key or button. The test then compares the value the blocking call returned and
 * those locals. Answerer tests show no boxes and check the returned values and the recorded calls
 * in order.
 */
#include "test_support.h"
#include "ui_helpers.h"

#include "app/message_box_dialog.h"
#include "app/qt_translations.h"
#include "app/root_window.h"
#include "app/string_grid_widget.h"
#include "app/wait_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace velmora;
using namespace velmora::test;

namespace {

// Runs `act` on the modal box once its event loop runs.
void whenModalShown(std::function<void(QWidget *)> act)
{
    // The zero-delay timer fires only once the blocking call below has started the box's event
    // loop, so the active modal widget is that box. A failing QVERIFY here leaves only the lambda
    // and records the failure.
    QTimer::singleShot(0, [act] {
        QWidget *w = QApplication::activeModalWidget();
        QVERIFY(w);
        act(w);
    });
}

QStringList buttonTexts(QMessageBox *box)
{
    QStringList r;
    const auto buttons = box->buttons();
    for (QAbstractButton *b : buttons)
        r.append(b->text());
    // Sorting keeps the comparison independent of the order in which the style lays out the
    // buttons.
    r.sort();
    return r;
}

QTableWidget *gridWithRows(QWidget *parent, int rows, int columns)
{
    // Each cell holds its position, e.g. "r1c0" for row 1, column 0, so tests can see which rows
    // survived.
    auto *grid = new QTableWidget(rows, columns, parent);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            grid->setItem(r, c, new QTableWidgetItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
    return grid;
}

} // namespace

class TestCommonServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void messageBoxKinds_data()
    {
        QTest::addColumn<MessageKind>("kind");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("result");
        // result is 1 for 确定 or 是, 2 for 否 and 3 for 取消, and an empty press stands for Escape.
        const QStringList ok{QStringLiteral("确定")};
        const QStringList yesNo{QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")};
        const QStringList yesNoCancel{QStringLiteral("取消"), QStringLiteral("否(&N)"), QStringLiteral("是(&Y)")};
        QTest::newRow("0 question") << MessageKind::Question << int(QMessageBox::Question) << ok << QStringLiteral("确定") << 1;
        QTest::newRow("1 information") << MessageKind::Information << int(QMessageBox::Information) << ok << QStringLiteral("确定") << 1;
        QTest::newRow("2 stop") << MessageKind::Stop << int(QMessageBox::Critical) << ok << QStringLiteral("确定") << 1;
        QTest::newRow("3 warning") << MessageKind::Warning << int(QMessageBox::Warning) << ok << QStringLiteral("确定") << 1;
        QTest::newRow("4 no icon") << MessageKind::Plain << int(QMessageBox::NoIcon) << ok << QStringLiteral("确定") << 1;
        QTest::newRow("5 yes") << MessageKind::YesNo << int(QMessageBox::Information) << yesNo << QStringLiteral("是(&Y)") << 1;
        QTest::newRow("5 no") << MessageKind::YesNo << int(QMessageBox::Information) << yesNo << QStringLiteral("否(&N)") << 2;
        // Escape gives 2 on the yes/no box, which has no cancel button, but 3 on the three-button
        // box.
        QTest::newRow("5 escape counts as no") << MessageKind::YesNo << int(QMessageBox::Information) << yesNo << QString() << 2;
        QTest::newRow("5 the letter Y") << MessageKind::YesNo << int(QMessageBox::Information) << yesNo << QStringLiteral("Y") << 1;
        QTest::newRow("5 the letter N") << MessageKind::YesNo << int(QMessageBox::Information) << yesNo << QStringLiteral("N") << 2;
        QTest::newRow("6 yes") << MessageKind::YesNoCancel << int(QMessageBox::Question) << yesNoCancel << QStringLiteral("是(&Y)") << 1;
        QTest::newRow("6 no by its letter") << MessageKind::YesNoCancel << int(QMessageBox::Question) << yesNoCancel << QStringLiteral("N")
                                            << 2;
        QTest::newRow("6 cancel") << MessageKind::YesNoCancel << int(QMessageBox::Question) << yesNoCancel << QStringLiteral("取消") << 3;
        QTest::newRow("6 escape counts as cancel")
            << MessageKind::YesNoCancel << int(QMessageBox::Question) << yesNoCancel << QString() << 3;
    }

    void messageBoxKinds()
    {
        QFETCH(MessageKind, kind);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);
        QFETCH(QString, press);
        QFETCH(int, result);
        QString title, text;
        int shownIcon = -1;
        QStringList shownButtons;
        whenModalShown([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            shownIcon = box->icon();
            shownButtons = buttonTexts(box);
            if (press.isEmpty()) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            // A one-character press is sent as that key, so "N" chooses 否(&N).
            if (press.size() == 1) {
                // The letter alone, without Alt, answers.
                QTest::keyClick(box, press.at(0).toLatin1());
                return;
            }
            // Otherwise the button whose text matches, accelerator included, is clicked.
            const auto all = box->buttons();
            for (QAbstractButton *b : all)
                if (b->text() == press)
                    b->click();
        });
        // This call blocks until the lambda above answers the box.
        QCOMPARE(ShowMessageBox(QStringLiteral("真的退出吗？"), kind), result);
        QCOMPARE(title, QStringLiteral("提示"));
        QCOMPARE(text, QStringLiteral("真的退出吗？"));
        QCOMPARE(shownIcon, icon);
        QCOMPARE(shownButtons, buttons);
    }

    void askTextReturnsTypedTextOnlyOnOk_data()
    {
        QTest::addColumn<bool>("pressOk");
        QTest::addColumn<QString>("result");
        QTest::newRow("确定") << true << QStringLiteral("二号账套");
        QTest::newRow("取消 gives empty text") << false << QString();
    }

    void askTextReturnsTypedTextOnlyOnOk()
    {
        QFETCH(bool, pressOk);
        QFETCH(QString, result);
        QString title, label, startText;
        whenModalShown([&](QWidget *w) {
            title = w->windowTitle();
            // The dialog's label, edit and button box are found by type alone.
            label = w->findChild<QLabel *>()->text();
            auto *edit = w->findChild<QLineEdit *>();
            startText = edit->text();
            typeText(edit, QStringLiteral("二号账套"));
            const auto buttons = w->findChild<QDialogButtonBox *>()->buttons();
            for (QAbstractButton *b : buttons)
                if (b->text() == (pressOk ? QStringLiteral("确定") : QStringLiteral("取消")))
                    b->click();
        });
        // On 取消 the typed text is discarded and an empty string comes back.
        QCOMPARE(AskText(QStringLiteral("请输入账套名称:")), result);
        QCOMPARE(title, QStringLiteral("提示"));
        QCOMPARE(label, QStringLiteral("请输入账套名称:"));
        QCOMPARE(startText, QString());
    }

    void answererRecordsInsteadOfShowing()
    {
        MessageBoxAnswerer answers;
        // Trace: the first yes/no takes the queued 2, and the second, with no button left, gets 是.
        // The first AskText takes 甲 and the second gets an empty string. AskYesNoInfo takes the
        // queued false.
        answers.queueButton(2);
        answers.queueText(QStringLiteral("甲"));
        answers.queueYesNo(false);
        QCOMPARE(ShowMessageBox(QStringLiteral("不能删除超级用户！"), MessageKind::Information), 1); // OK boxes leave the queue alone
        QCOMPARE(ShowMessageBox(QStringLiteral("真的退出吗？"), MessageKind::YesNo), 2);
        QCOMPARE(ShowMessageBox(QStringLiteral("真的退出吗？"), MessageKind::YesNo), 1); // default 是
        QCOMPARE(AskText(QStringLiteral("请输入账套名称:")), QStringLiteral("甲"));
        QCOMPARE(AskText(QStringLiteral("请输入账套名称:")), QString());
        QCOMPARE(AskYesNoInfo(QStringLiteral("库存不足")), false);
        InformOk(QStringLiteral("无数据不能删除！"));
        // Every service call is recorded, OK boxes included, so the seven calls sit at indexes 0
        // to 6 in call order.
        QCOMPARE(answers.calls().size(), 7);
        QCOMPARE(answers.calls().at(1).kind, MessageKind::YesNo);
        QCOMPARE(answers.calls().at(6).service, MessageCall::InformOkBox);
        QCOMPARE(answers.lastText(), QStringLiteral("无数据不能删除！"));
    }

    // The questions whose 是 destroys something tell the answerer that Enter means 否; the three-button
    // question answers 否 when the test queued nothing (closing without saving, as before it asked).
    void answererSeesDefaultsAndTheThreeButtonQuestion()
    {
        MessageBoxAnswerer answers;
        // With nothing queued the answer is still 是 (1); the default 2 is only recorded, as at(0)
        // shows.
        QCOMPARE(ShowMessageBox(QStringLiteral("真的删除吗？"), MessageKind::YesNo, 2), 1);
        // With nothing queued, the three-button question gives 否 (2).
        QCOMPARE(ShowMessageBox(QStringLiteral("单据已修改，是否保存？"), MessageKind::YesNoCancel), 2);
        answers.queueButton(3);
        QCOMPARE(ShowMessageBox(QStringLiteral("单据已修改，是否保存？"), MessageKind::YesNoCancel), 3);
        // Passing false records 2 as the default, as at(3) shows, yet with nothing queued the
        // answer is true.
        QCOMPARE(AskYesNoInfo(QStringLiteral("库存不足"), false), true);
        // InformWithAction gives true only when button 2 is queued; with nothing queued it gives
        // false.
        QCOMPARE(InformWithAction(QStringLiteral("导出成功"), QStringLiteral("打开所在文件夹(&O)")), false);
        answers.queueButton(2);
        QCOMPARE(InformWithAction(QStringLiteral("导出成功"), QStringLiteral("打开所在文件夹(&O)")), true);
        QCOMPARE(answers.calls().at(0).defaultButton, 2);
        QCOMPARE(answers.calls().at(1).defaultButton, 1);
        QCOMPARE(answers.calls().at(3).defaultButton, 2);
        QCOMPARE(answers.calls().at(4).service, MessageCall::InformActionBox);
    }

    // Enter on a destructive question presses 否.
    void destructiveQuestionDefaultsToNo()
    {
        QString pressed;
        whenModalShown([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            // Read before pressing Return, which ends the box.
            pressed = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(ShowMessageBox(QStringLiteral("真的删除吗？"), MessageKind::YesNo, 2), 2);
        QCOMPARE(pressed, QStringLiteral("否(&N)"));
    }

    // Qt's own texts come in Chinese from the installed translations: the buttons of standard boxes and
    // the context menu of every text field.
    void qtTextsAreChinese()
    {
        // The checks below rely on this succeeding, since the Chinese texts come from the
        // installed translations.
        QVERIFY(installQtTranslations(*qApp));
        QMessageBox standard(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("完成"),
                             QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(standard.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(standard.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
        QLineEdit edit;
        edit.setText(QStringLiteral("甲"));
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                texts << a->text().section(QLatin1Char('('), 0, 0).section(QLatin1Char('\t'), 0, 0);
        QVERIFY2(texts.contains(QStringLiteral("复制")), qPrintable(texts.join(u' ')));
        QVERIFY2(texts.contains(QStringLiteral("粘贴")), qPrintable(texts.join(u' ')));
        QVERIFY2(texts.contains(QStringLiteral("全选")), qPrintable(texts.join(u' ')));
    }

    // Enter moves to the next field and is consumed there: the default button does not fire as well.
    void enterMovesToNextFieldWithoutPressingTheDefaultButton()
    {
        TRootFrm form;
        auto *layout = new QVBoxLayout(form.body());
        auto *first = new QLineEdit(form.body());
        auto *combo = new QComboBox(form.body());
        combo->setEditable(true);
        auto *grid = gridWithRows(form.body(), 3, 3);
        // The default button is on the same form, so an Enter that was not consumed would click
        // it.
        auto *ok = new QPushButton(QStringLiteral("确定"), form.body());
        ok->setDefault(true);
        // Adding in creation order gives the focus order first, combo, grid, ok, which the Enter
        // moves below follow.
        for (QWidget *w :
             {static_cast<QWidget *>(first), static_cast<QWidget *>(combo), static_cast<QWidget *>(grid), static_cast<QWidget *>(ok)})
            layout->addWidget(w);
        int clicks = 0;
        connect(ok, &QPushButton::clicked, [&] { ++clicks; });
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("窗体根类"));
        QVERIFY(form.StatusBar);

        first->setFocus();
        QTest::keyClick(first, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), combo);
        QCOMPARE(clicks, 0);
        // Keypad Enter moves on just like Return.
        QTest::keyClick(combo, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(QApplication::focusWidget(), grid);
        // The grid keeps Enter for itself.
        grid->setCurrentCell(0, 0);
        QTest::keyClick(grid, Qt::Key_Return);
        // Enter may open a cell editor, which is a child of the grid, so focus in either counts as
        // staying.
        QVERIFY(QApplication::focusWidget() == grid || grid->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(clicks, 0);
        // On the button, Enter presses it exactly once.
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Return);
        QCOMPARE(clicks, 1);
        // Pressing the default button does not close the form.
        QVERIFY(form.isVisible());
    }

    void enterKeepsMeaningWhereAControlAsksForIt()
    {
        TRootFrm form;
        auto *layout = new QVBoxLayout(form.body());
        auto *password = new QLineEdit(form.body());
        // This property makes Return keep its own meaning: returnPressed fires once, focus stays,
        // and the default button is not clicked.
        password->setProperty("enterKeepsMeaning", true);
        auto *next = new QLineEdit(form.body());
        auto *ok = new QPushButton(QStringLiteral("确定"), form.body());
        ok->setDefault(true);
        layout->addWidget(password);
        layout->addWidget(next);
        layout->addWidget(ok);
        int returns = 0;
        int clicks = 0;
        connect(password, &QLineEdit::returnPressed, [&] { ++returns; });
        connect(ok, &QPushButton::clicked, [&] { ++clicks; });
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        password->setFocus();
        QTest::keyClick(password, Qt::Key_Return);
        QCOMPARE(returns, 1);
        QCOMPARE(clicks, 0);
        QCOMPARE(QApplication::focusWidget(), password);
    }

    void clearGrid_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("ten data rows") << 10;
        QTest::newRow("one data row") << 1;
    }

    void clearGrid()
    {
        QFETCH(int, rows);
        QWidget parent;
        QTableWidget *grid = gridWithRows(&parent, rows, 4);
        // Whether the grid had ten rows or one, ClearGrid returns true and leaves one row with no
        // text.
        QVERIFY(ClearGrid(grid));
        QCOMPARE(grid->rowCount(), 1);
        for (int c = 0; c < 4; ++c)
            QVERIFY(!grid->item(0, c) || grid->item(0, c)->text().isEmpty());
    }

    void deleteGridRow_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("firstColumnAfter");
        QTest::newRow("middle row") << 3 << 1 << QStringList{QStringLiteral("r0c0"), QStringLiteral("r2c0")};
        QTest::newRow("last row") << 3 << 2 << QStringList{QStringLiteral("r0c0"), QStringLiteral("r1c0")};
        // Deleting the only data row empties it instead of removing it, leaving one row with an
        // empty first cell.
        QTest::newRow("only data row is emptied") << 1 << 0 << QStringList{QString()};
    }

    void deleteGridRow()
    {
        QFETCH(int, rows);
        QFETCH(int, current);
        QFETCH(QStringList, firstColumnAfter);
        QWidget parent;
        QTableWidget *grid = gridWithRows(&parent, rows, 3);
        // DeleteGridRow acts on the current row set here.
        grid->setCurrentCell(current, 1);
        DeleteGridRow(grid);
        QStringList firstColumn;
        for (int r = 0; r < grid->rowCount(); ++r)
            firstColumn.append(grid->item(r, 0) ? grid->item(r, 0)->text() : QString());
        QCOMPARE(firstColumn, firstColumnAfter);
    }

    void clearInputsEmptiesEditsPickListsAndTicks()
    {
        QWidget form;
        auto *edit = new QLineEdit(QStringLiteral("供货商甲"), &form);
        auto *pick = new QComboBox(&form);
        pick->setEditable(true);
        pick->addItems({QStringLiteral("张三"), QStringLiteral("李四")});
        pick->setCurrentIndex(1);
        auto *fixed = new QComboBox(&form);
        fixed->addItems({QStringLiteral("现金"), QStringLiteral("转账")});
        auto *tick = new QCheckBox(&form);
        tick->setChecked(true);
        // Editable pick lists lose their text but keep their items, the fixed list ends with no
        // current text, and the tick is cleared.
        ClearInputs(&form);
        QCOMPARE(edit->text(), QString());
        QCOMPARE(pick->currentText(), QString());
        QCOMPARE(pick->count(), 2); // the list itself stays
        QCOMPARE(fixed->currentText(), QString());
        QCOMPARE(tick->isChecked(), false);
    }

    void waitWindowIsOneWindowWhoseTextChanges()
    {
        // No wait window exists before the first ShowWait.
        QVERIFY(!currentWaitWindow());
        ShowWait(QStringLiteral("正在清除数据,请稍候..."));
        TWaitmsgfrm *first = currentWaitWindow();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("Velmora账务系统"));
        // The window has a fixed size of 514 by 143.
        QCOMPARE(first->size(), QSize(514, 143));
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // A second ShowWait reuses the same window and only changes its text.
        ShowWait(QStringLiteral("第二步"));
        QCOMPARE(currentWaitWindow(), first);
        QCOMPARE(first->waitstr->text(), QStringLiteral("第二步"));
        // HideWait removes the window and the wait cursor together.
        HideWait();
        QVERIFY(!currentWaitWindow());
        QVERIFY(!QApplication::overrideCursor());
        HideWait(); // a second HideWait is harmless
        QVERIFY(!QApplication::overrideCursor());
    }
};

VELMORA_TEST(TestCommonServices)
#include "tst_common_services.moc"
