/*
 * Exercises two master-data windows by clicking their buttons and checking database counts and
 * message texts: TGoodsSetFrm moves goods between categories, and TClearGoodsFrm deletes goods
 * records no bill uses. The TGoodsSetFrm tests call set.select(2015, 0) before opening the form,
 * and most tests seed a bill so that goods exist. A MessageBoxAnswerer captures every message box,
 * and its queued answers decide the confirmations. The clearing test swaps the form's program-end
 * hook for a flag and restores it afterwards.
 */
#include "ui_fixture.h"

#include "documents/clear_data_form.h"
#include "documents/goods_set_form.h"
#include "documents/pick_list_widget.h"

#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace velmora;
using namespace velmora::test;

namespace {

// Collects column 2 of every row; an emptied grid yields a single empty name, which is what the
// tests compare against.
QStringList names(const QTableWidget *grid)
{
    QStringList r;
    for (int row = 0; row < grid->rowCount(); ++row)
        r << cell(grid, row, 2);
    return r;
}

} // namespace

class TestMasterDataWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void goodsAreMovedIntoANewCategory()
    {
        UiSet set;
        Document bill =
            newDocument(2001, QStringLiteral("甲公司"),
                        {goodsLine(QStringLiteral("笔记本"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("一号库")),
                         goodsLine(QStringLiteral("鼠标"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("一号库"))});
        QVERIFY(!set.seed(bill).isEmpty());
        set.select(2015, 0);
        MessageBoxAnswerer answers;
        TGoodsSetFrm form;
        QVERIFY(showAndActivate(&form));
        // Nothing moved yet.
        form.TBSave->click();
        QCOMPARE(answers.lastText(), QStringLiteral("请把左边网格数据向右边网格转移！"));

        form.FlatSpeedButton1->click(); // goods without a category
        QCOMPARE(names(form.Source).size(), 2);
        // Bt1 moves every listed goods to Dest, leaving Source with its one blank row.
        form.Bt1->click();
        QCOMPARE(names(form.Dest).size(), 2);
        QCOMPARE(names(form.Source), QStringList{QString()});
        // The target category is a new name typed into cb2; the save creates it.
        form.cb2->setFocus();
        type(QStringLiteral("电脑配件"));
        pressSave(answers);
        QCOMPARE(answers.lastText(), QStringLiteral("数据更新成功！"));
        const QString categoryId = set.text(QStringLiteral("select id from t_basedata where billtype=1013 and name='电脑配件'"));
        // The created category's id begins with TY, like the fixture id TY1 elsewhere.
        QVERIFY(categoryId.startsWith(QStringLiteral("TY")));
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1005 and type='%1'").arg(categoryId)), 2);
        QCOMPARE(names(form.Dest), QStringList{QString()});

        // The category now lists its goods; one moves back out of every category.
        form.cb1->setText(QStringLiteral("电脑配件"));
        form.FlatSpeedButton1->click();
        QCOMPARE(names(form.Source).size(), 2);
        // bt2 moves only the current row back; with cb2 cleared, saving takes that goods out of
        // every category, so one goods is left in 电脑配件.
        form.Source->setCurrentCell(1, 2);
        form.bt2->click();
        form.cb2->setText(QString());
        form.TBSave->click();
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1005 and type='%1'").arg(categoryId)), 1);
        form.close();
    }

    void unknownFilterCategoryListsNothing()
    {
        UiSet set;
        QVERIFY(!set.seed(newDocument(
                              2001, QStringLiteral("甲公司"),
                              {goodsLine(QStringLiteral("笔记本"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("一号库"))}))
                     .isEmpty());
        set.select(2015, 0);
        MessageBoxAnswerer answers;
        TGoodsSetFrm form;
        QVERIFY(showAndActivate(&form));
        // A category name that does not exist gives a message and leaves Source blank.
        form.cb1->setText(QStringLiteral("不存在"));
        form.FlatSpeedButton1->click();
        QCOMPARE(answers.lastText(), QStringLiteral("商品类别“不存在”不存在！"));
        QCOMPARE(names(form.Source), QStringList{QString()});
        form.close();
    }

    void closingWithoutSavingForgetsTypedCategories()
    {
        UiSet set;
        set.select(2015, 0);
        {
            TGoodsSetFrm form;
            QVERIFY(showAndActivate(&form));
            form.cb2->setFocus();
            type(QStringLiteral("新类别"));
            // Moving the focus out of cb2 turns the typed text into a pending category.
            form.cb1->setFocus();
            QCOMPARE(session().lists().categories.pendingCount(), 1);
            form.close();
        }
        // Closing unsaved drops the pending entry, and nothing reaches t_basedata.
        QCOMPARE(session().lists().categories.pendingCount(), 0);
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1013")), 0);
    }

    void clearingDeletesOnlyUnusedRecordsAndEndsTheProgram()
    {
        UiSet set;
        QVERIFY(!set.seed(newDocument(
                              2001, QStringLiteral("甲公司"),
                              {goodsLine(QStringLiteral("笔记本"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("一号库"))}))
                     .isEmpty());
        LookupList &goods = session().lists().goods;
        // 旧货 is stored as a goods record but used in no bill, unlike 笔记本, so only it counts as
        // unused.
        goods.AddPending(QStringLiteral("旧货"));
        goods.SavePending(set.db());
        goods.MarkPendingSaved();
        bool ended = false;
        const auto previous = TClearGoodsFrm::programEnd();
        // The hook is replaced so that the test records the program end instead of ending; the
        // earlier hook is put back afterwards for the tests that follow.
        TClearGoodsFrm::programEnd() = [&ended] { ended = true; };

        MessageBoxAnswerer answers;
        {
            TClearGoodsFrm form;
            QVERIFY(showAndActivate(&form));
            QVERIFY(form.RB1->isChecked());
            // SpeedButton2 lists only the unused goods.
            form.SpeedButton2->click();
            QCOMPARE(names(form.Source), QStringList{QStringLiteral("旧货")});
            form.Bt1->click();
            // Answering No leaves the record in place and the form not cleared.
            answers.queueYesNo(false);
            form.SpeedButton1->click();
            QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("name='旧货'")), 1);
            QVERIFY(!form.cleared());

            answers.queueYesNo(true);
            form.SpeedButton1->click();
            QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("name='旧货'")), 0);
            QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("name='笔记本'")), 1);
            QCOMPARE(answers.lastText(), QStringLiteral("数据清除成功!"));
            // The program end does not come during the clearing but when the form closes, after
            // the notice checked below.
            QVERIFY(!ended);
            form.close();
        }
        TClearGoodsFrm::programEnd() = previous;
        QCOMPARE(answers.lastText(), QStringLiteral("清除数据,必须关闭程序重新打开!"));
        QVERIFY(ended);
    }
};

VELMORA_TEST(TestMasterDataWindows)
#include "tst_master_data_windows.moc"
