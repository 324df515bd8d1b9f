#include "ui_fixture.h"

#include "app/main_window.h"
#include "app/unsaved_work_window.h"
#include "documents/balance_form.h"
#include "documents/in_out_form.h"
#include "documents/pick_list_widget.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace velmora;
using namespace velmora::test;

namespace {

const QString question = QStringLiteral("单据已修改，是否保存？");

// A purchase bill typed up to its first line, not saved: supplier, one line of goods.
void typeBill()
{
    typeBillHeader(QStringLiteral("甲公司"));
    field(QStringLiteral("笔记本"));
    field(QStringLiteral("个"));
    field(QStringLiteral("2"));
    field(QStringLiteral("5"));
}

} // namespace

class TestUnsavedChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Esc, 退出 (Alt+Q) and the close box on a typed bill ask first; 是 saves and closes, 否 closes
    // without saving, 取消 keeps the form and what was typed.
    void closingATypedBillAsks_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("saved");
        for (const QString how : {QStringLiteral("Esc"), QStringLiteral("Alt+Q"), QStringLiteral("close box")}) {
            QTest::addRow("%s, 是", qPrintable(how)) << how << 1 << true << 1;
            QTest::addRow("%s, 否", qPrintable(how)) << how << 2 << true << 0;
            QTest::addRow("%s, 取消", qPrintable(how)) << how << 3 << false << 0;
        }
    }

    void closingATypedBillAsks()
    {
        QFETCH(QString, how);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(int, saved);
        UiSet set;
        NewDocument<TInOutFrm> opened(set, 2001);
        MessageBoxAnswerer &answers = opened.answers;
        TInOutFrm &form = opened.form;
        QVERIFY(opened.shown());
        typeBill();
        QVERIFY(form.hasUnsavedChanges());
        answers.queueButton(answer);
        if (how == QLatin1String("Esc"))
            press(Qt::Key_Escape);
        else if (how == QLatin1String("Alt+Q"))
            press(Qt::Key_Q, Qt::AltModifier);
        else
            form.close();
        QTRY_COMPARE(answers.texts(), QStringList{question});
        QCOMPARE(answers.calls().at(0).kind, MessageKind::YesNoCancel);
        QTRY_COMPARE(form.isVisible(), !closed);
        QCOMPARE(set.count(QStringLiteral("t_inout"), QStringLiteral("billtype=2001 and total=10")), saved);
        // A quiet save before closing: no "新增成功，是否继续？".
        QCOMPARE(answers.calls().size(), 1);
        if (!closed) {
            QCOMPARE(cell(form.Grid, 0, 1), QStringLiteral("笔记本"));
            QCOMPARE(form.edtTotal->text(), QStringLiteral("10"));
            answers.queueButton(2);
            form.close();
            QVERIFY(!form.isVisible());
        }
    }

    // Nothing typed, a saved document, a document opened for viewing: the form closes without a word.
    // Names half-typed into a pick list count as typed.
    void formsWithoutChangesCloseAtOnce()
    {
        UiSet set;
        MessageBoxAnswerer answers;
        {
            set.select(2001, 1);
            TInOutFrm untouched;
            QVERIFY(showAndActivate(&untouched));
            press(Qt::Key_Escape);
            QVERIFY(!untouched.isVisible());
        }
        {
            set.select(2001, 1);
            TInOutFrm form;
            QVERIFY(showAndActivate(&form));
            typeBill();
            answers.queueButton(2); // 新增成功，是否继续？ 否
            pressSave(answers);
            QVERIFY(!form.hasUnsavedChanges());
            press(Qt::Key_Escape);
            QVERIFY(!form.isVisible());
        }
        {
            set.select(2001, 1);
            TInOutFrm form;
            QVERIFY(showAndActivate(&form));
            enter();
            enter();
            type(QStringLiteral("乙")); // the supplier pick list is still open
            QVERIFY(form.hasUnsavedChanges());
        }
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("新增成功，是否继续？")});
        QCOMPARE(set.count(QStringLiteral("t_inout")), 1);
    }

    // A failed check on 是 keeps the form open with its message, nothing lost.
    void refusedSaveKeepsTheForm()
    {
        UiSet set;
        NewDocument<TInOutFrm> opened(set, 2001);
        MessageBoxAnswerer &answers = opened.answers;
        TInOutFrm &form = opened.form;
        QVERIFY(opened.shown());
        enter();
        enter();
        enter(); // no supplier
        enter();
        field(QStringLiteral("笔记本"));
        answers.queueButton(1);
        press(Qt::Key_Escape);
        QTRY_COMPARE(answers.texts(), (QStringList{question, QStringLiteral("请选择或输入供货单位！")}));
        QVERIFY(form.isVisible());
        QCOMPARE(focused(), form.cbDepa);
        answers.queueButton(2);
        form.close();
    }

    // Closing the main window while a typed document is open asks about the document first: 取消 keeps
    // both open; 否 then 是 at "真的退出吗？" closes everything without saving.
    void closingTheMainWindowAsksAboutOpenDocuments_data()
    {
        QTest::addColumn<QList<int>>("buttons");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<int>("saved");
        QTest::newRow("取消") << QList<int>{3} << QStringList{question} << false << 0;
        QTest::newRow("否, then 是") << QList<int>{2, 1} << QStringList{question, QStringLiteral("真的退出吗？")} << true << 0;
        QTest::newRow("是, then 是") << QList<int>{1, 1} << QStringList{question, QStringLiteral("真的退出吗？")} << true << 1;
        QTest::newRow("否, then 否 at the end") << QList<int>{2, 2} << QStringList{question, QStringLiteral("真的退出吗？")} << false << 0;
    }

    void closingTheMainWindowAsksAboutOpenDocuments()
    {
        QFETCH(QList<int>, buttons);
        QFETCH(QStringList, asked);
        QFETCH(bool, ended);
        QFETCH(int, saved);
        UiSet set;
        MessageBoxAnswerer answers;
        TMainFrm main;
        main.show();
        set.select(2003, 1);
        TBalanceFrm form;
        QVERIFY(showAndActivate(&form));
        form.cbDepa->setFocus();
        field(QStringLiteral("客户乙"));
        form.cbInType->setFocus();
        field(QStringLiteral("收入货款"));
        form.edtFact->setFocus();
        type(QStringLiteral("50"));
        for (int b : buttons)
            answers.queueButton(b);
        main.close();
        QCOMPARE(answers.texts(), asked);
        QCOMPARE(main.isVisible(), !ended);
        QCOMPARE(form.isVisible(), !ended);
        QCOMPARE(set.count(QStringLiteral("t_balance"), QStringLiteral("billtype=2003")), saved);
        if (!ended) {
            // Not ended: the form asks again when it is closed itself.
            answers.clear();
            answers.queueButton(2);
            form.close();
            QCOMPARE(answers.texts(), QStringList{question});
        }
    }
};

VELMORA_TEST(TestUnsavedChanges)
#include "tst_unsaved_changes.moc"
