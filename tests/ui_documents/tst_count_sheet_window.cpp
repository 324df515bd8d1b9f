/*
 * Drives the count sheet window with the keyboard. A warehouse holding three goods is seeded and a
 * sheet is generated for it. Counts are typed down the count column, and a negative count is
 * refused in its cell. Blind mode hides the book and difference columns, and posting writes an
 * adjustment whose quantities are the differences.
 */
#include "ui_fixture.h"

#include "documents/count_sheet_form.h"
#include "documents/pick_list_widget.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QStatusBar>
#include <QToolButton>

using namespace velmora;
using namespace velmora::test;

namespace {

// Seeds 甲仓 with book quantities 15, 3 and 8. The later checks rely on the sheet rows coming out in
// that order: row 0 has book 15, row 1 has 3 and row 2 has 8.
void stock(UiSet &set)
{
    Document d = newDocument(8002, QString(),
                             {goodsLine(QStringLiteral("茶杯"), "15", "5", QStringLiteral("甲仓")),
                              goodsLine(QStringLiteral("茶壶"), "3", "30", QStringLiteral("甲仓")),
                              goodsLine(QStringLiteral("茶盘"), "8", "12", QStringLiteral("甲仓"))});
    d.date = QDate(2026, 3, 1);
    QVERIFY(!set.seed(d).isEmpty());
}

} // namespace

// The count sheet window driven by the keyboard: counts typed down the 实盘数量 column, a count that is
// no count refused in its cell, 盲盘 hiding the book, 过账 making the adjustment.
class TestCountSheetWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countByKeyboardAndPost()
    {
        UiSet set;
        stock(set);
        set.select(2014, 0);
        MessageBoxAnswerer answers;
        TCountFrm form;
        QVERIFY(showAndActivate(&form));
        form.cbWarehouse->setText(QStringLiteral("甲仓"));
        form.dtDate->setDate(QDate(2026, 3, 10));
        // GenerateSheet fills one row per stocked good and leaves the current column on the count
        // column, so typing starts there.
        QVERIFY(form.GenerateSheet());
        QCOMPARE(form.Grid->rowCount(), 3);
        QCOMPARE(cell(form.Grid, 0, TCountFrm::BookColumn), QStringLiteral("15"));
        QCOMPARE(form.Grid->currentColumn(), int(TCountFrm::CountColumn));

        form.Grid->setFocus();
        // 13 in row 0 is committed and the cursor moves down a row; its difference is 13 - 15 =
        // -2.
        field(QStringLiteral("13"));
        QTRY_COMPARE(form.Grid->currentRow(), 1);
        // Not a count: refused in the cell with the reason, the row stays uncounted.
        field(QStringLiteral("-4"));
        QTRY_VERIFY(form.StatusBar->currentMessage().contains(QStringLiteral("不能是负数")));
        QCOMPARE(cell(form.Grid, 1, TCountFrm::CountColumn), QString());
        // Row 1 is made current again before the valid count is typed into it.
        form.Grid->setCurrentCell(1, TCountFrm::CountColumn);
        field(QStringLiteral("4"));
        QTRY_COMPARE(form.Grid->currentRow(), 2);
        // Row 1 gives 4 - 3 = 1 and row 2 gives 7 - 8 = -1. The last difference may appear only
        // after the edit commits, hence the QTRY for row 2.
        field(QStringLiteral("7"));
        QCOMPARE(cell(form.Grid, 0, TCountFrm::DifferenceColumn), QStringLiteral("-2"));
        QCOMPARE(cell(form.Grid, 1, TCountFrm::DifferenceColumn), QStringLiteral("1"));
        QTRY_COMPARE(cell(form.Grid, 2, TCountFrm::DifferenceColumn), QStringLiteral("-1"));

        form.chkBlind->setChecked(true);
        QVERIFY(form.Grid->isColumnHidden(TCountFrm::BookColumn));
        QVERIFY(form.Grid->isColumnHidden(TCountFrm::DifferenceColumn));

        // PostSheet asks for confirmation; the queued yes lets it post, report the adjustment
        // number and disable TBPost.
        answers.queueYesNo(true);
        QVERIFY(form.PostSheet());
        QVERIFY(answers.lastText().startsWith(QStringLiteral("过账成功！库存调整单：TZ")));
        QVERIFY(form.sheet().posted);
        QVERIFY(!form.TBPost->isEnabled());
        // The adjustment lines sum to -2 + 1 - 1 = -2, the total of the three differences.
        QCOMPARE(set.number(QStringLiteral("select sum(num) from t_inoutd l inner join t_inout a on a.id=l.id where a.billtype=2013")),
                 -2.0);
        form.close();
    }
};

VELMORA_TEST(TestCountSheetWindow)
#include "tst_count_sheet_window.moc"
