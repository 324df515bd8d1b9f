/*
 * Drives the document editing windows and the document browser with the keyboard and mouse, then
 * checks both the widgets and the rows written to the account set's tables. Each test seeds stock
 * or balances with set.seed and opens a window through NewDocument or the browser. It queues on a
 * MessageBoxAnswerer an answer for each message box it expects, then types through header and grid
 * with field and enter. The helpers at the top build a notebook purchase, read a warehouse's
 * stock, create the window class for a document family and pick the control a window uses for a
 * header field. The data-driven test compares that pick with each kind's description.
 */
#include "ui_fixture.h"

#include "app/config.h"
#include "documents/adjust_form.h"
#include "documents/balance_form.h"
#include "documents/browser_form.h"
#include "documents/condition_dialog.h"
#include "documents/document_kinds.h"
#include "documents/first_balance_form.h"
#include "documents/first_goods_form.h"
#include "documents/in_out_form.h"
#include "documents/move_form.h"
#include "documents/partner_balance.h"
#include "documents/pick_list_widget.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

const QString notebook = QStringLiteral("笔记本");
const QString store = QStringLiteral("一号库");
const QString piece = QStringLiteral("个");

// Builds a kind-2001 document with one notebook line. The tests seed it as the purchase that puts
// quantity and unit value into a warehouse for later sales, returns and transfers.
Document purchase(const QString &supplier, const QString &qty, const QString &price, const QString &warehouse = store)
{
    return newDocument(2001, supplier, {goodsLine(notebook, qty, price, warehouse)});
}

double stockOf(UiSet &set, const QString &warehouse)
{
    // The query is not filtered by goods. That works because each test here stocks only the
    // notebook, so a warehouse has at most one stock row.
    return set.number(QStringLiteral("select s.num from t_stock s join t_basedata w on s.storage=w.id where w.name='%1'").arg(warehouse));
}

// None makes the function return nullptr, which makes QVERIFY(form) fail for any kind described
// with that family.
std::unique_ptr<TEditFrm> documentForm(DocumentFamily family)
{
    switch (family) {
    case DocumentFamily::GoodsBill: return std::make_unique<TInOutFrm>();
    case DocumentFamily::MoneyVoucher: return std::make_unique<TBalanceFrm>();
    case DocumentFamily::Transfer: return std::make_unique<TMoveFrm>();
    case DocumentFamily::OpeningStock: return std::make_unique<TFirstGoodsFrm>();
    case DocumentFamily::OpeningBalance: return std::make_unique<TFirstBalanceFrm>();
    case DocumentFamily::Adjustment: return std::make_unique<TAdjustFrm>();
    case DocumentFamily::None: break;
    }
    return nullptr;
}

// The control each window has for a header value, or nullptr when the window has none.
QWidget *controlOf(TEditFrm *form, HeaderField field)
{
    // Each cast gives nullptr unless form is that class or derives from it. A field therefore
    // resolves only on the window classes that own its control, and TMultiFrm stands for the
    // windows with a line grid.
    auto *lines = qobject_cast<TMultiFrm *>(form);
    auto *bill = qobject_cast<TInOutFrm *>(form);
    auto *voucher = qobject_cast<TBalanceFrm *>(form);
    auto *opening = qobject_cast<TFirstBalanceFrm *>(form);
    auto *adjustment = qobject_cast<TAdjustFrm *>(form);
    switch (field) {
    case HeaderField::Id: return form->EdtID;
    case HeaderField::Date: return form->dtTradeDate;
    case HeaderField::Handler: return form->cbMaker;
    case HeaderField::Remark: return form->edtRemark;
    case HeaderField::Operator: return form->edtOperator;
    // On goods bills this field is the bill number edit and on adjustments the sheet edit; other
    // windows have none.
    case HeaderField::Voucher: return bill ? bill->edtbillid : adjustment ? adjustment->edtSheet : nullptr;
    case HeaderField::Warehouse: return adjustment ? adjustment->cbWarehouse : nullptr;
    case HeaderField::Reason: return adjustment ? adjustment->cbReason : nullptr;
    case HeaderField::Settled: return bill ? bill->edtGive : nullptr;
    case HeaderField::Total: return lines ? lines->edtTotal : nullptr;
    case HeaderField::Purpose: return lines ? lines->edtUsages : nullptr;
    case HeaderField::Type: return voucher ? voucher->cbInType : nullptr;
    // Three window classes each have their own partner combo, so the casts are tried in turn.
    case HeaderField::Partner:
        if (bill)
            return bill->cbDepa;
        if (voucher)
            return voucher->cbDepa;
        return opening ? opening->cbDepa : nullptr;
    case HeaderField::Amount:
        if (voucher)
            return voucher->edtFact;
        return opening ? opening->edtFact : nullptr;
    }
    return nullptr;
}

} // namespace

class TestDocumentWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Sells 10 notebooks against a stock of 4. The first save is answered no to the oversell
    // question and writes nothing. The second save is answered yes and lets stock fall to 4 - 10 =
    // -6.
    void salesBillAboveStockAsksFirstNoThenYes()
    {
        UiSet set;
        QVERIFY(!set.seed(purchase(QStringLiteral("甲公司"), QStringLiteral("4"), QStringLiteral("5"))).isEmpty());
        NewDocument<TInOutFrm> opened(set, 2002);
        MessageBoxAnswerer &answers = opened.answers;
        TInOutFrm &form = opened.form;
        QVERIFY(opened.shown());
        QVERIFY(!form.Grid->isColumnHidden(8)); // the super user sees cost prices
        typeBillHeader(QStringLiteral("客户乙"));
        // Pinyin initials find the goods; Enter takes the first match.
        type(QStringLiteral("bjb"));
        QVERIFY(form.cbGoods->isDroppedDown());
        QCOMPARE(form.cbGoods->dropDown()->item(0)->text(), notebook);
        enter();
        QCOMPARE(cell(form.Grid, 0, 1), notebook);
        field(piece);
        // Quantity 10 at unit price 8; the stored line price and the balance's mustprice both
        // become 10 × 8 = 80.
        field(QStringLiteral("10"));
        field(QStringLiteral("8"));
        // Enter steps over the computed amount column into the warehouse column.
        enter();
        field(store);
        QCOMPARE(cell(form.Grid, 0, 8), QStringLiteral("5")); // the warehouse's unit value is the cost
        // Enter from 备注 starts the next line instead of landing in 成本价.
        enter();
        QCOMPARE(focused(), form.cbGoods);
        QCOMPARE(form.Grid->currentRow(), 1);

        const QString question = QStringLiteral("【一号库】中【笔记本】的销售数量【10】大于库存数【4】,是否真的要销售？");
        answers.queueYesNo(false);
        pressSave(answers);
        QCOMPARE(answers.texts(), QStringList{question});
        QCOMPARE(answers.calls().at(0).defaultButton, 2); // Enter answers 否
        // The refused question also stays on status panel 2 after the box is closed.
        QCOMPARE(form.statusPanel(2)->text(), question);
        // A refused save writes nothing: no bill, no base-data row for the customer typed in the
        // header, and stock still at the purchased 4.
        QCOMPARE(set.count(QStringLiteral("t_inout"), QStringLiteral("billtype=2002")), 0);
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("name='客户乙'")), 0);
        QCOMPARE(stockOf(set, store), 4.0);

        answers.clear();
        answers.queueYesNo(true);
        // Button 2 is for the 新增成功，是否继续？ question that follows a successful save; by the
        // defaultButton check above, it is 否.
        answers.queueButton(2);
        pressSave(answers);
        QTRY_COMPARE(answers.texts(), (QStringList{question, QStringLiteral("新增成功，是否继续？")}));
        QCOMPARE(stockOf(set, store), -6.0);
        // The line keeps the warehouse's unit value 5 as its cost and 10 × 8 = 80 as its price.
        QCOMPARE(set.count(QStringLiteral("t_inoutd"), QStringLiteral("num=10 and cost=5 and price=80")), 1);
        QCOMPARE(set.count(QStringLiteral("t_balance"), QStringLiteral("billtype=2002 and type='销售' and mustprice=80")), 1);
        form.close();
    }

    // With the change panel enabled in the config file, a sale shows the cash panel. The settled
    // amount follows the total, and the tendered amount minus the total shows as change.
    void cashSaleSettlesInFullAndGivesChange()
    {
        UiSet set;
        QVERIFY(!set.seed(purchase(QStringLiteral("甲公司"), QStringLiteral("10"), QStringLiteral("5"))).isEmpty());
        // The setting is saved before NewDocument builds the window, which then shows cashPanel.
        ConfigIni config(session().configPath());
        config.setChangePanelEnabled(true);
        config.save();
        NewDocument<TInOutFrm> opened(set, 2002);
        MessageBoxAnswerer &answers = opened.answers;
        TInOutFrm &form = opened.form;
        QVERIFY(opened.shown());
        QVERIFY(form.cashPanel->isVisible());
        typeBillHeader(QStringLiteral("客户乙"));
        field(notebook);
        field(piece);
        field(QStringLiteral("3"));
        field(QStringLiteral("12.5"));
        // 3 × 12.5 = 37.5, and edtGive takes the same value, so the sale is settled in full.
        QCOMPARE(form.edtTotal->text(), QStringLiteral("37.5"));
        QCOMPARE(form.edtGive->text(), QStringLiteral("37.5"));
        form.edtcost->setFocus(Qt::TabFocusReason);
        type(QStringLiteral("50"));
        // Tendered 50 - 37.5 = 12.5 change.
        QCOMPARE(form.edtbalance->text(), QStringLiteral("12.5"));
        type(QStringLiteral("x")); // not a number character: dropped
        QCOMPARE(form.edtcost->text(), QStringLiteral("50"));
        form.close();
    }

    // A seeded sale to 客户乙 at 12.5 makes 12.5 the price offered when the same customer buys the
    // notebook again, rather than the purchase price 5.
    void salePriceIsRememberedPerCustomer()
    {
        UiSet set;
        QVERIFY(!set.seed(purchase(QStringLiteral("甲公司"), QStringLiteral("10"), QStringLiteral("5"))).isEmpty());
        Document sale =
            newDocument(2002, QStringLiteral("客户乙"), {goodsLine(notebook, QStringLiteral("1"), QStringLiteral("12.5"), store)});
        QVERIFY(!set.seed(sale).isEmpty());
        NewDocument<TInOutFrm> opened(set, 2002);
        MessageBoxAnswerer &answers = opened.answers;
        TInOutFrm &form = opened.form;
        QVERIFY(opened.shown());
        typeBillHeader(QStringLiteral("客户乙"));
        type(notebook);
        // Column 4 is the unit price cell of the new line.
        QCOMPARE(cell(form.Grid, 0, 4), QStringLiteral("12.5"));
        form.close();
    }

    // A kind-9201 return is typed with positive numbers but stored negated: quantity -5 and amount
    // -5 × 10 = -50. It takes 5 of the 10 purchased out of stock and records 50 as income against
    // the supplier.
    void purchaseReturnStoresNegativeLines()
    {
        UiSet set;
        QVERIFY(!set.seed(purchase(QStringLiteral("甲公司"), QStringLiteral("10"), QStringLiteral("10"))).isEmpty());
        NewDocument<TInOutFrm> opened(set, 9201);
        MessageBoxAnswerer &answers = opened.answers;
        TInOutFrm &form = opened.form;
        answers.queueButton(2);
        QVERIFY(opened.shown());
        QCOMPARE(form.lbGive->text(), QStringLiteral("退货收入:"));
        // Unlike the sales window in the first test, this window hides the cost column.
        QVERIFY(form.Grid->isColumnHidden(8));
        typeBillHeader(QStringLiteral("甲公司"));
        // The supplier's payable from the seeded purchase is 10 × 10 = 100.
        QCOMPARE(form.lb2->text(), QStringLiteral("应付余额:100"));
        field(notebook);
        field(piece);
        field(QStringLiteral("5"));
        field(QStringLiteral("10"));
        enter();
        field(store);
        pressSave(answers);
        QCOMPARE(answers.lastText(), QStringLiteral("新增成功，是否继续？"));
        QCOMPARE(set.count(QStringLiteral("t_inoutd"), QStringLiteral("num=-5 and price=-50")), 1);
        QCOMPARE(stockOf(set, store), 5.0);
        QCOMPARE(
            set.count(QStringLiteral("t_balance"), QStringLiteral("billtype=9201 and mustprice=-50 and mode='收入' and type='进货退货'")),
            1);
        // Shown again, the return reads as positive numbers.
        form.LoadLines(false);
        QCOMPARE(cell(form.Grid, 0, 3), QStringLiteral("5"));
        // Reloaded from the stored lines, the amount 5 × 10 shows with two decimals.
        QCOMPARE(cell(form.Grid, 0, 5), QStringLiteral("50.00"));
        form.close();
    }

    // Saving a bill a second time updates it in place. One document stays, and its quantity-3 line
    // is replaced by a quantity-5 line. Stock goes from 10 - 3 = 7 to 10 - 5 = 5, not to 10 - 3 -
    // 5 = 2.
    void resavedBillReplacesItsLinesAndStock()
    {
        UiSet set;
        QVERIFY(!set.seed(purchase(QStringLiteral("甲公司"), QStringLiteral("10"), QStringLiteral("5"))).isEmpty());
        NewDocument<TInOutFrm> opened(set, 2002);
        MessageBoxAnswerer &answers = opened.answers;
        TInOutFrm &form = opened.form;
        answers.queueButton(2);
        QVERIFY(opened.shown());
        typeBillHeader(QStringLiteral("客户乙"));
        field(notebook);
        field(piece);
        field(QStringLiteral("3"));
        field(QStringLiteral("9"));
        enter();
        field(store);
        pressSave(answers);
        QCOMPARE(stockOf(set, store), 7.0);

        // The grid gets focus before the current cell moves so that the typed 5 lands in the
        // quantity column 3.
        form.Grid->setFocus();
        form.Grid->setCurrentCell(0, 3);
        field(QStringLiteral("5"));
        // 5 × 9 = 45, which also becomes the balance row's mustprice after the resave.
        QCOMPARE(form.edtTotal->text(), QStringLiteral("45"));
        pressSave(answers);
        QCOMPARE(answers.lastText(), QStringLiteral("数据更新成功！"));
        QCOMPARE(stockOf(set, store), 5.0);
        QCOMPARE(set.count(QStringLiteral("t_inout"), QStringLiteral("billtype=2002")), 1);
        QCOMPARE(set.count(QStringLiteral("t_balance"), QStringLiteral("billtype=2002 and mustprice=45")), 1);
        QCOMPARE(set.count(QStringLiteral("t_inoutd"), QStringLiteral("num=5")), 1);
        QCOMPARE(set.count(QStringLiteral("t_inoutd"), QStringLiteral("num=3")), 0);
        form.close();
    }

    // The browser lists the seeded purchase and opens a new bill modally on Alt+N. It then lists
    // the saved bill with an updated total, and Enter on a row opens that bill for viewing.
    void browserShowsNewBillAndOpensItForViewing()
    {
        UiSet set;
        const QString first = set.seed(purchase(QStringLiteral("甲公司"), QStringLiteral("2"), QStringLiteral("10")));
        set.select(2001, 0);
        MessageBoxAnswerer answers;
        TBaseFrm browser;
        QVERIFY(showAndActivate(&browser));
        QCOMPARE(cell(browser.Grid, 0, 1), first);
        // edt1 holds the sum of the listed amounts: 2 × 10 = 20.
        QCOMPARE(browser.condition->edt1->text(), QStringLiteral("20"));

        QString saved;
        // The handler is set up before Alt+N opens the modal window. It types and saves a bill,
        // keeps its number and closes the window so the browser's key handling returns.
        whenModal<TInOutFrm>([&](TInOutFrm *form) {
            typeBillHeader(QStringLiteral("乙公司"));
            field(notebook);
            field(piece);
            field(QStringLiteral("3"));
            field(QStringLiteral("7"));
            enter();
            field(store);
            answers.queueButton(2);
            pressSave(answers);
            saved = form->EdtID->text();
            form->close();
        });
        QTest::keyClick(&browser, Qt::Key_N, Qt::AltModifier);
        QTRY_VERIFY(!saved.isEmpty());
        // After the modal window closes, the browser lists the new bill as row 1, and the total
        // becomes 20 + 3 × 7 = 41.
        QTRY_COMPARE(browser.Grid->rowCount(), 2);
        QCOMPARE(cell(browser.Grid, 1, 1), saved);
        QCOMPARE(cell(browser.Grid, 1, 4), QStringLiteral("乙公司"));
        QCOMPARE(browser.condition->edt1->text(), QStringLiteral("41"));
        // No row sinks remain registered in the session once the modal window is gone.
        QCOMPARE(session().rowSinks().Count(), 0);

        // Enter on a row opens its document for viewing: filled, lines loaded, nothing to save.
        bool viewed = false;
        whenModal<TInOutFrm>([&](TInOutFrm *form) {
            QVERIFY(!form->TBSave->isEnabled());
            QCOMPARE(form->EdtID->text(), saved);
            QCOMPARE(form->cbDepa->text(), QStringLiteral("乙公司"));
            QCOMPARE(cell(form->Grid, 0, 1), notebook);
            // 3 × 7 = 21, read back from the stored lines.
            QCOMPARE(form->edtTotal->text(), QStringLiteral("21"));
            viewed = true;
            form->close();
        });
        browser.Grid->setCurrentCell(1, 1);
        QTest::keyClick(browser.Grid, Qt::Key_Return);
        QTRY_VERIFY(viewed);
        QCOMPARE(session().CurrentFunction.editMode, 3);
        browser.close();
    }

    void drillDownViewsTheDocumentAndCloses_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("stored document") << true;
        QTest::newRow("number no longer stored") << false;
    }
    // With DrillDownFilter set, exec opens the matching document for viewing and closes the
    // browser without any input. A number with no stored document opens nothing, and either way
    // the filter is left set.
    void drillDownViewsTheDocumentAndCloses()
    {
        QFETCH(bool, exists);
        UiSet set;
        const QString id = set.seed(purchase(QStringLiteral("甲公司"), QStringLiteral("2"), QStringLiteral("10")));
        set.select(2001, 0);
        session().DrillDownFilter = QStringLiteral(" where 单号='%1'").arg(exists ? id : QStringLiteral("RU00"));
        bool viewed = false;
        if (exists) {
            whenModal<TInOutFrm>([&](TInOutFrm *form) {
                viewed = form->EdtID->text() == id && !form->TBSave->isEnabled();
                form->close();
            });
        }
        TBaseFrm browser;
        browser.exec(); // closes by itself
        QCOMPARE(viewed, exists);
        QCOMPARE(session().DrillDownFilter.isEmpty(), false); // the report restores it, not the browser
    }

    void commandsNeedTheirRights()
    {
        // The operator named here has no rights.
        UiSet set(QStringLiteral("新来的")); // an operator without any right
        set.seed(purchase(QStringLiteral("甲公司"), QStringLiteral("2"), QStringLiteral("10")));
        set.select(2001, 0);
        MessageBoxAnswerer answers;
        TBaseFrm browser;
        QVERIFY(showAndActivate(&browser));
        // Opening the browser already shows the refusal.
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("您不具有操作此功能的权限！")});
        // The grid's first cell stays empty although a bill was seeded, so nothing was listed.
        QCOMPARE(cell(browser.Grid, 0, 1), QString());
        // Each of New, Modify, Delete and Search raises the same refusal, and the seeded bill
        // survives all four.
        for (QToolButton *command : {browser.TBNew, browser.TBModi, browser.TBDel, browser.TBSearch}) {
            answers.clear();
            command->click();
            QCOMPARE(answers.texts(), QStringList{QStringLiteral("您不具有操作此功能的权限！")});
        }
        QCOMPARE(set.count(QStringLiteral("t_inout")), 1);
        browser.close();
    }

    // Ctrl+click toggles a row's mark. Rows 0 and 2 end up marked and are deleted together after
    // one question, leaving row 1.
    void markedRowsAreDeletedTogether()
    {
        UiSet set;
        QStringList ids;
        for (const QString &qty : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")})
            ids << set.seed(purchase(QStringLiteral("甲公司"), qty, QStringLiteral("1")));
        set.select(2001, 0);
        MessageBoxAnswerer answers;
        TBaseFrm browser;
        QVERIFY(showAndActivate(&browser));
        QCOMPARE(browser.Grid->rowCount(), 3);
        auto ctrlClick = [&](int row) {
            // The click goes to the centre of the row's column-2 cell, in viewport coordinates as
            // the mouse event needs.
            const QRect r = browser.Grid->visualRect(browser.Grid->model()->index(row, 2));
            QTest::mouseClick(browser.Grid->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
        };
        ctrlClick(0);
        ctrlClick(1);
        ctrlClick(1); // twice: unmarked again
        ctrlClick(2);
        // Row 1 was clicked twice and is unmarked, so only rows 2 and 0 are listed, in that order.
        QCOMPARE(browser.markedIds(), (QStringList{ids[2], ids[0]}));
        // 1 + 2 + 4 = 7: marking does not change the total of the listed amounts.
        QCOMPARE(browser.condition->edt1->text(), QStringLiteral("7"));
        // Button 1 confirms the deletion.
        answers.queueButton(1);
        browser.TBDel->click();
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("真的删除吗？")});
        // Deleting is destructive: Enter on the question means 否.
        QCOMPARE(answers.calls().at(0).defaultButton, 2);
        QCOMPARE(browser.Grid->rowCount(), 1);
        // The totals count only what is left.
        QCOMPARE(browser.condition->edt1->text(), QStringLiteral("2"));
        QCOMPARE(cell(browser.Grid, 0, 1), ids[1]);
        QCOMPARE(set.count(QStringLiteral("t_inout")), 1);
        QCOMPARE(set.count(QStringLiteral("t_balance")), 1);
        // Stock keeps only the quantity of the remaining bill: 7 - 1 - 4 = 2.
        QCOMPARE(stockOf(set, store), 2.0);
        browser.close();
    }

    // Moves 4 of 10 notebooks from A库 to B库 at the leaving warehouse's unit value 2.5, and no
    // balance row is written.
    void transferMovesStockBetweenWarehouses()
    {
        UiSet set;
        QVERIFY(
            !set.seed(purchase(QStringLiteral("甲公司"), QStringLiteral("10"), QStringLiteral("2.5"), QStringLiteral("A库"))).isEmpty());
        NewDocument<TMoveFrm> opened(set, 2012);
        MessageBoxAnswerer &answers = opened.answers;
        TMoveFrm &form = opened.form;
        answers.queueButton(2);
        QVERIFY(opened.shown());
        QCOMPARE(focused(), form.dtTradeDate);
        // Enter on the date leaves it as it is and moves on to the purpose, filled with 调货.
        enter();
        field(QStringLiteral("调货"));
        field(notebook);
        field(piece);
        field(QStringLiteral("A库"));
        QCOMPARE(cell(form.Grid, 0, 5), QStringLiteral("2.5")); // the leaving warehouse's unit value
        field(QStringLiteral("B库"));
        // Enter passes the filled-in unit price: the quantity typed next never overwrites it.
        QCOMPARE(form.Grid->currentColumn(), 6);
        field(QStringLiteral("4"));
        QCOMPARE(cell(form.Grid, 0, 5), QStringLiteral("2.5"));
        QCOMPARE(cell(form.Grid, 0, 6), QStringLiteral("4"));
        QCOMPARE(form.Grid->currentColumn(), 8); // past the computed amount, into 备注
        field(QStringLiteral("A-01"));
        // 备注 ends the line: the next one starts in its goods cell.
        QCOMPARE(focused(), form.cbGoods);
        QCOMPARE(form.Grid->rowCount(), 2);
        QCOMPARE(form.Grid->currentRow(), 1);
        QCOMPARE(cell(form.Grid, 0, 8), QStringLiteral("A-01"));
        // 4 × 2.5 = 10.
        QCOMPARE(form.edtTotal->text(), QStringLiteral("10"));
        pressSave(answers);
        QCOMPARE(answers.lastText(), QStringLiteral("新增成功，是否继续？"));
        QCOMPARE(stockOf(set, QStringLiteral("A库")), 6.0);
        QCOMPARE(stockOf(set, QStringLiteral("B库")), 4.0);
        // A transfer writes no balance row.
        QCOMPARE(set.count(QStringLiteral("t_balance"), QStringLiteral("billtype=2012")), 0);
        form.close();
    }

    void transferRefusesTheSameWarehouseTwice()
    {
        UiSet set;
        NewDocument<TMoveFrm> opened(set, 2012);
        MessageBoxAnswerer &answers = opened.answers;
        TMoveFrm &form = opened.form;
        QVERIFY(opened.shown());
        // The two Enters pass the date and the purpose, leaving both as they are.
        enter();
        enter();
        field(notebook);
        field(piece);
        field(QStringLiteral("A库"));
        field(QStringLiteral("A库"));
        // Saving with the same warehouse twice shows the refusal, puts the cursor on column 4 and
        // stores no document.
        pressSave(answers);
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("两个货位不能一样，请重新选择！")});
        QCOMPARE(form.Grid->currentColumn(), 4);
        QCOMPARE(set.count(QStringLiteral("t_inout")), 0);
        form.close();
    }

    // This window takes 3 as the unit price and 100 as the quantity, as the stored num=100 and
    // unitprice=3 show. The balance row gets 3 × 100 = 300.
    void openingStockSetsQuantityAndValue()
    {
        UiSet set;
        NewDocument<TFirstGoodsFrm> opened(set, 8002);
        MessageBoxAnswerer &answers = opened.answers;
        TFirstGoodsFrm &form = opened.form;
        answers.queueButton(2);
        QVERIFY(opened.shown());
        enter();
        enter();
        field(notebook);
        field(piece);
        field(QStringLiteral("3"));
        field(QStringLiteral("100"));
        enter();
        field(store);
        // Nothing is stocked before this line is saved, so the cost column shows 0.
        QCOMPARE(cell(form.Grid, 0, 8), QStringLiteral("0"));
        pressSave(answers);
        QCOMPARE(answers.lastText(), QStringLiteral("新增成功，是否继续？"));
        QCOMPARE(set.count(QStringLiteral("t_stock"), QStringLiteral("num=100 and unitprice=3")), 1);
        QCOMPARE(set.count(QStringLiteral("t_balance"), QStringLiteral("billtype=8002 and type='期初库存' and outprice=300")), 1);
        form.close();
    }

    // The customer balance shows 10 × 100 = 1000 from the seeded sale. After a receipt of 1300 it
    // shows 1000 - 1300 = -300, with the negative property set.
    void receiptShowsTheCustomersBalance()
    {
        UiSet set;
        Document sale =
            newDocument(2002, QStringLiteral("丙商店"), {goodsLine(notebook, QStringLiteral("10"), QStringLiteral("100"), store)});
        QVERIFY(!set.seed(sale).isEmpty());
        NewDocument<TBalanceFrm> opened(set, 2003);
        MessageBoxAnswerer &answers = opened.answers;
        TBalanceFrm &form = opened.form;
        answers.queueButton(2);
        QVERIFY(opened.shown());
        QCOMPARE(form.lbInType->text(), QStringLiteral("收入类型:"));
        enter();
        field(QStringLiteral("丙商店"));
        QCOMPARE(form.lb2->text(), QStringLiteral("1000"));
        QVERIFY(!form.lb2->property("negative").toBool());
        field(QStringLiteral("收入货款"));
        field(QStringLiteral("1300"));
        pressSave(answers);
        QCOMPARE(answers.lastText(), QStringLiteral("新增成功，是否继续？"));
        QCOMPARE(
            set.count(QStringLiteral("t_balance"), QStringLiteral("billtype=2003 and inprice=1300 and type='收入货款' and mode='收入'")),
            1);
        // Leaving the partner again shows what the customer now owes: less than nothing, in red.
        form.cbDepa->setFocus();
        // Enter on the partner again recomputes the balance label from the stored rows.
        enter();
        QCOMPARE(form.lb2->text(), QStringLiteral("-300"));
        QVERIFY(form.lb2->property("negative").toBool());
        form.close();
    }

    // Each kind's window binds the fields of the kind's header, each to its own control and in the
    // description's order (the tag is the column of the browser's list, so the row the form writes back
    // is the list's row), and lays out the kind's grid columns with their titles and starting widths.
    void formsFollowTheKindsDescription_data()
    {
        QTest::addColumn<int>("code");
        for (const DocumentKind &k : documentKinds())
            QTest::newRow(qPrintable(QString::number(k.code) + QLatin1Char(' ') + k.numberingName)) << k.code;
    }

    void formsFollowTheKindsDescription()
    {
        QFETCH(int, code);
        const DocumentKind *kind = documentKind(code);
        UiSet set;
        set.select(code, 1);
        MessageBoxAnswerer answers;
        const std::unique_ptr<TEditFrm> form = documentForm(kind->family);
        QVERIFY(form);
        // Tags run from 1 in header order, and taggedControl(i + 1) must return the control that
        // controlOf picks for that field.
        for (int i = 0; i < kind->header.size(); ++i) {
            QWidget *control = controlOf(form.get(), kind->header[i].field);
            QVERIFY2(control, qPrintable(kind->header[i].caption));
            QCOMPARE(form->taggedControl(i + 1), control);
            QCOMPARE(control->property("tag").toInt(), i + 1);
        }
        // No control carries the tag one past the last field, and HeaderRecord holds one value per
        // header field.
        QVERIFY(!form->taggedControl(kind->header.size() + 1));
        QCOMPARE(form->HeaderRecord().size(), kind->header.size());

        auto *lines = qobject_cast<TMultiFrm *>(form.get());
        // A window has a line grid exactly when its kind describes line columns.
        QCOMPARE(lines != nullptr, !kind->lineColumns.isEmpty());
        QVERIFY(showAndActivate(form.get()));
        if (lines) {
            // Grid column 0 is not in the description, so described column i sits at grid column i
            // + 1, and the grid has one column more than the description.
            QCOMPARE(lines->Grid->columnCount(), kind->lineColumns.size() + 1);
            for (int i = 0; i < kind->lineColumns.size(); ++i) {
                const LineColumn &c = kind->lineColumns[i];
                QCOMPARE(lines->Grid->horizontalHeaderItem(i + 1)->text(), c.title);
                QCOMPARE(lines->columnOf(c.field), i + 1);
                // Described widths are lower bounds, checked only for visible columns with a
                // positive width.
                if (c.width > 0 && !lines->Grid->isColumnHidden(i + 1))
                    QVERIFY2(lines->Grid->columnWidth(i + 1) >= c.width, qPrintable(c.title));
            }
        }
        form->close();
    }

    // An opening receivable of 500 from 丁公司 is stored with mustprice 500 and counts in that
    // partner's balance. The handler typed last, 赵六, is added to the base data.
    void openingReceivableCountsInTheBalance()
    {
        UiSet set;
        NewDocument<TFirstBalanceFrm> opened(set, 8003);
        MessageBoxAnswerer &answers = opened.answers;
        TFirstBalanceFrm &form = opened.form;
        answers.queueButton(2);
        QVERIFY(opened.shown());
        QCOMPARE(form.lbFact->text(), QStringLiteral("债权金额:"));
        enter();
        field(QStringLiteral("丁公司"));
        field(QStringLiteral("500"));
        field(QStringLiteral("赵六"));
        pressSave(answers);
        QCOMPARE(answers.lastText(), QStringLiteral("新增成功，是否继续？"));
        QCOMPARE(set.count(QStringLiteral("t_balance"), QStringLiteral("billtype=8003 and mustprice=500 and type='期初债权'")), 1);
        // value_or(0) makes a missing balance compare as 0, so the check fails instead of
        // throwing.
        QCOMPARE(PartnerBalanceQuery(session(), true, QStringLiteral("丁公司")).value_or(0), 500.0);
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1008 and name='赵六'")), 1);
        form.close();
    }
};

VELMORA_TEST(TestDocumentWindows)
#include "tst_document_windows.moc"
