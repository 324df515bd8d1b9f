/*
 * A stock in/out bill window built on TMultiFrm. The constructor lays out the head, footer and a
 * hidden cash panel, and binds the widgets to header fields; the partner list is suppliers or
 * customers depending on the document kind. The base class's grid hooks fill the cost price, a
 * remembered sale price and a default warehouse. FillPickLists decides whether the cash panel
 * shows, and m_cash then gates the change calculation and the reset for the next bill.
 */
#include "documents/in_out_form.h"

#include "app/config.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "app/text_format.h"
#include "data/goods_kinds.h"
#include "data/lookup_lists.h"
#include "documents/browser.h"
#include "documents/document_kinds.h"
#include "documents/document_print_hook.h"
#include "documents/line_grid_widget.h"
#include "documents/partner_balance.h"
#include "documents/pick_list_widget.h"
#include "documents/row_sink_grid_widget.h"
#include "documents/sale_prices.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QToolButton>

namespace velmora {

namespace {

bool readChangePanelSetting()
{
    // A config that cannot be read, which raises UserError, counts as the panel being off, so the
    // window still opens.
    try {
        return ConfigIni(session().configPath()).changePanelEnabled();
    } catch (const UserError &) {
        return false;
    }
}

} // namespace

// Copies the warehouse from the row above into an empty warehouse cell, and returns true only when
// it copied, so the caller can look up the cost. Example: row 3 empty and row 2 "A仓" gives row 3
// "A仓" and true. Row 0 never copies.
bool applyWarehouseDefault(TMultiFrm *form, int row, int column, int warehouseColumn, int remarkColumn)
{
    QTableWidget *grid = form->Grid;
    bool copied = false;
    if (row > 0 && cellText(grid, row, warehouseColumn).isEmpty()) {
        const QString above = cellText(grid, row - 1, warehouseColumn);
        if (!above.isEmpty()) {
            // Blocks the grid's signals so that writing the cell does not run the cell-change
            // handling again.
            QSignalBlocker block(grid);
            setCellText(grid, row, warehouseColumn, above);
            copied = true;
        }
    }
    // Checked after the copy, so the prompt appears only when the row above had no warehouse
    // either.
    if (column == remarkColumn && cellText(grid, row, warehouseColumn).isEmpty()) {
        InformOk(QStringLiteral("请选择货位!"));
        grid->setCurrentCell(row, warehouseColumn);
    }
    return copied;
}

TInOutFrm::TInOutFrm(QWidget *parent) : TMultiFrm(parent)
{
    setObjectName(QStringLiteral("TInOutFrm"));
    resize(900, 600);
    // Decides both the partner pick list here and the balance label in ShowPartnerBalance.
    const bool supplier = isPurchase();
    LookupLists &lists = session().lists();

    createCommonFields(PlHead);
    edtbillid = newEdit(PlHead);
    edtbillid->setObjectName(QStringLiteral("edtbillid"));
    cbDepa = newPickList(PlHead, supplier ? &lists.suppliers : &lists.customers);
    cbDepa->setObjectName(QStringLiteral("cbDepa"));
    lb2 = new QLabel(PlHead);
    lb2->setObjectName(QStringLiteral("lb2"));

    auto *head = new QGridLayout(PlHead);
    head->addWidget(titleLabel, 0, 0, 1, 6);
    addLabelled(head, 1, 0, QStringLiteral("单据编号:"), EdtID);
    addLabelled(head, 1, 2, QStringLiteral("凭证编号:"), edtbillid);
    addLabelled(head, 1, 4, QStringLiteral("交易日期:"), dtTradeDate);
    addLabelled(head, 2, 0, documentKind(code())->partnerTitle + QLatin1Char(':'), cbDepa, 2);
    // Keeps the label that addLabelled placed at column 0; qobject_cast yields null if that widget
    // is not a QLabel.
    lbDepa = qobject_cast<QLabel *>(head->itemAtPosition(2, 0)->widget());
    auto *hint = new QLabel(QStringLiteral("(选择或直接输入)"), PlHead);
    head->addWidget(hint, 2, 3);
    head->addWidget(lb2, 2, 4, 1, 2);
    addLabelled(head, 3, 0, QStringLiteral("用    途:"), edtUsages, 5);

    edtGive = newAmountEdit(PlFooter);
    edtGive->setObjectName(QStringLiteral("edtGive"));
    auto *foot = new QGridLayout(PlFooter);
    addLabelled(foot, 0, 0, QStringLiteral("金额合计:"), edtTotal);
    addLabelled(foot, 0, 2, documentKind(code())->settledLabel, edtGive);
    lbGive = qobject_cast<QLabel *>(foot->itemAtPosition(0, 2)->widget());
    addLabelled(foot, 0, 4, QStringLiteral("经 手 人:"), cbMaker);
    addLabelled(foot, 1, 0, QStringLiteral("说    明:"), edtRemark, 3);
    addLabelled(foot, 1, 4, QStringLiteral("操 作 员:"), edtOperator);

    cashPanel = new QWidget(content());
    cashPanel->setObjectName(QStringLiteral("cashPanel"));
    edtcost = newAmountEdit(cashPanel);
    edtcost->setObjectName(QStringLiteral("edtcost"));
    edtbalance = newAmountEdit(cashPanel, true);
    edtbalance->setObjectName(QStringLiteral("edtbalance"));
    auto *cash = new QGridLayout(cashPanel);
    addLabelled(cash, 0, 0, QStringLiteral("收到现金:"), edtcost);
    addLabelled(cash, 0, 2, QStringLiteral("找零:"), edtbalance);
    cash->setColumnStretch(4, 1);
    content()->layout()->addWidget(cashPanel);
    // Stays hidden until FillPickLists finds the cash mode on.
    cashPanel->hide();

    createGrid();

    bindField(EdtID, HeaderField::Id);
    bindField(edtbillid, HeaderField::Voucher);
    bindField(dtTradeDate, HeaderField::Date);
    bindField(cbDepa, HeaderField::Partner);
    bindField(edtTotal, HeaderField::Total);
    bindField(edtGive, HeaderField::Settled);
    bindField(cbMaker, HeaderField::Handler);
    bindField(edtUsages, HeaderField::Purpose);
    bindField(edtRemark, HeaderField::Remark);
    bindField(edtOperator, HeaderField::Operator);

    setTabOrder(edtbillid, dtTradeDate);
    setTabOrder(dtTradeDate, cbDepa);
    setTabOrder(cbDepa, edtUsages);
    setTabOrder(edtUsages, Grid);
    setTabOrder(Grid, edtGive);
    setTabOrder(edtGive, cbMaker);
    setTabOrder(cbMaker, edtRemark);
    setTabOrder(edtRemark, edtcost);
    lineGrid()->setNeighbours(edtUsages, edtGive);
    firstField = edtbillid;

    // The partner's balance is refreshed when the partner pick list is left.
    connect(cbDepa, &PickList::left, this, &TInOutFrm::ShowPartnerBalance);
    connect(edtcost, &QLineEdit::textEdited, this, &TInOutFrm::updateChange);

    // Goods received get their price labels: one per unit of each line of the stored bill.
    if (const GoodsKind *kind = goodsKind(code()); kind && kind->isIncoming() && !kind->isReturn() && TBPrint->menu()) {
        // The action is added only for incoming, non-return goods kinds, and only when the print
        // button has a menu.
        QAction *labels = TBPrint->menu()->addAction(QStringLiteral("打印价签(&L)"), this, [this] {
            // Labels are printed from the stored bill by its id, so a new or changed bill must be
            // saved first.
            if (EdtID->text().trimmed().isEmpty() || hasUnsavedChanges()) {
                ShowMessageBox(QStringLiteral("请先保存进货单，再打印它的价签"), MessageKind::Information);
                return;
            }
            printGoodsLabels(this, {}, EdtID->text().trimmed());
        });
        labels->setObjectName(QStringLiteral("NLabels"));
    }
}

bool TInOutFrm::isPurchase() const
{
    return documentKind(code())->partner == PartnerSide::Supplier;
}

void TInOutFrm::FillPickLists()
{
    // The cash panel needs both document code 2002 and the config switch; this is worked out again
    // on each FillPickLists.
    m_cash = code() == 2002 && readChangePanelSetting();
    cashPanel->setVisible(m_cash);
    if (m_cash) {
        // Cash and the amount settled now take only what a number is made of.
        const QRegularExpression numberChars(QStringLiteral("[-0-9.]*"));
        edtcost->setValidator(new QRegularExpressionValidator(numberChars, edtcost));
        edtGive->setValidator(new QRegularExpressionValidator(numberChars, edtGive));
    }
    // Clears the balance of an earlier partner.
    lb2->clear();
    TMultiFrm::FillPickLists();
}

void TInOutFrm::hideColumns()
{
    // Purchases never show the cost price; sales show it to operators entitled to see it.
    Grid->setColumnHidden(columnOf(LineField::Cost), !costColumnVisible(s(), code()));
}

void TInOutFrm::afterHeaderLoaded()
{
    TMultiFrm::afterHeaderLoaded();
    // The base class loads the header first; focus then starts at the partner.
    cbDepa->setFocus();
}

bool TInOutFrm::prepareSave()
{
    // Leaving the pick list that holds the focus turns its typed name into an entry.
    edtUsages->setFocus();
    return TMultiFrm::prepareSave();
}

void TInOutFrm::clearForNext()
{
    TMultiFrm::clearForNext();
    if (m_cash) {
        // Only cash mode shows these fields, so only then are they reset to 0 for the next bill.
        edtcost->setText(QStringLiteral("0"));
        edtbalance->setText(QStringLiteral("0"));
    }
}

void TInOutFrm::ShowPartnerBalance()
{
    // Sales show what is receivable; purchases show what is payable.
    const bool receivable = !isPurchase();
    const QString label = receivable ? QStringLiteral("应收余额:") : QStringLiteral("应付余额:");
    const PartnerBalanceText t = partnerBalanceText(s(), receivable, cbDepa->text());
    lb2->setText(label + t.amount);
    // Red for a negative balance, blue otherwise; the property lets stylesheets or checks read the
    // same state.
    lb2->setStyleSheet(t.negative ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
    lb2->setProperty("negative", t.negative);
}

void TInOutFrm::FillCostPrice(int row)
{
    const int goodsColumn = columnOf(LineField::Goods);
    const int warehouseColumn = columnOf(LineField::Warehouse);
    const QString goods = cell(row, goodsColumn);
    const QString warehouse = cell(row, warehouseColumn);
    // The cost depends on both the goods and the warehouse, so nothing is looked up until both are
    // filled.
    if (goods.trimmed().isEmpty() || warehouse.trimmed().isEmpty())
        return;
    const QString cost = costPriceFor(s(), code(), warehouse, goods);
    // A null result leaves the cost cell as it was; any other result, even an empty one,
    // overwrites it.
    if (!cost.isNull())
        setCell(row, columnOf(LineField::Cost), cost);
}

void TInOutFrm::overlayLeft(int row, int column)
{
    // Runs when the editor leaves a goods or warehouse cell, since those are the inputs of the
    // cost.
    if (column == columnOf(LineField::Goods) || column == columnOf(LineField::Warehouse))
        FillCostPrice(row);
}

void TInOutFrm::overlayTextChanged(int row, int column, const QString &text)
{
    // Only code 2002 bills and the goods column take the remembered price, while the goods text is
    // being typed.
    if (code() != 2002 || column != columnOf(LineField::Goods))
        return;
    const QString partner = cbDepa->text();
    if (partner.isEmpty() || text.isEmpty())
        return;
    // Each text change overwrites the unit price with what is remembered for this partner and
    // goods text.
    setCell(row, columnOf(LineField::UnitPrice), rememberedSalePrice(s(), partner, text));
}

void TInOutFrm::cellEdited(int row, int column)
{
    // Recomputes the cost only when a warehouse was copied in; edits typed into goods or warehouse
    // cells reach FillCostPrice through overlayLeft.
    if (applyWarehouseDefault(this, row, column, columnOf(LineField::Warehouse), columnOf(LineField::Remark)))
        FillCostPrice(row);
}

void TInOutFrm::totalsChanged()
{
    if (m_cash)
        updateChange();
}

void TInOutFrm::updateChange()
{
    if (!m_cash)
        return;
    // Empty fields are set to "0" so that both parse. For example, cash 100 and settled 85.5 give
    // a change of 14.5 before formatNumber formats it.
    if (edtGive->text().isEmpty())
        edtGive->setText(QStringLiteral("0"));
    if (edtcost->text().isEmpty())
        edtcost->setText(QStringLiteral("0"));
    bool okCash = false;
    bool okGive = false;
    const double cash = parseNumber(edtcost->text(), &okCash);
    const double give = parseNumber(edtGive->text(), &okGive);
    // If either field fails to parse, the change field keeps its earlier value.
    if (okCash && okGive)
        edtbalance->setText(formatNumber(cash - give));
}

} // namespace velmora
