/*
 * Builds the stock-adjustment form on the shared multi-line document form: warehouse and reason
 * pick lists, a count-sheet box and a note on signed quantities above the line grid, with handler,
 * operator and remark below. The constructor lays out both panels, binds each widget to its header
 * field and chains the tab order through the grid. FillPickLists then seeds the reason list with
 * the common reasons not yet stored. The panel and after-load column hooks all answer with the
 * quantity column, so the cursor lands where the signed amount is typed.
 */
#include "documents/adjust_form.h"

#include "app/session.h"
#include "data/lookup_lists.h"
#include "documents/line_grid_widget.h"
#include "documents/pick_list_widget.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace velmora {

namespace {

// The reasons a shop uses most, offered before anyone has typed them; a typed reason joins the list
// when the adjustment is saved.
const char *const commonReasons[] = {"报损", "报溢", "赠送", "自用", "盘点"};

} // namespace

TAdjustFrm::TAdjustFrm(QWidget *parent) : TMultiFrm(parent)
{
    setObjectName(QStringLiteral("TAdjustFrm"));
    resize(820, 560);
    createCommonFields(PlHead);
    Label1 = titleLabel;
    LookupLists &lists = session().lists();
    cbWarehouse = newPickList(PlHead, &lists.warehouses);
    cbWarehouse->setObjectName(QStringLiteral("cbWarehouse"));
    cbReason = newPickList(PlHead, &lists.adjustReasons);
    cbReason->setObjectName(QStringLiteral("cbReason"));
    edtSheet = newEdit(PlHead, true);
    edtSheet->setObjectName(QStringLiteral("edtSheet"));
    // The shared total and purpose edits have no place on an adjustment; hidden widgets also drop
    // out of the tab chain.
    edtTotal->hide();
    edtUsages->hide();

    auto *head = new QGridLayout(PlHead);
    head->addWidget(Label1, 0, 0, 1, 4);
    addLabelled(head, 1, 0, QStringLiteral("单据编号:"), EdtID);
    addLabelled(head, 1, 2, QStringLiteral("交易日期:"), dtTradeDate);
    addLabelled(head, 2, 0, QStringLiteral("货    位:"), cbWarehouse);
    addLabelled(head, 2, 2, QStringLiteral("调整原因:"), cbReason);
    addLabelled(head, 3, 0, QStringLiteral("盘点单号:"), edtSheet);
    // The note spans the two right-hand columns of the row that holds the count sheet.
    auto *note = new QLabel(QStringLiteral("数量：盘盈（报溢）填正数，盘亏（报损）填负数"), PlHead);
    head->addWidget(note, 3, 2, 1, 2);
    auto *foot = new QGridLayout(PlFooter);
    addLabelled(foot, 0, 0, QStringLiteral("经 手 人:"), cbMaker);
    addLabelled(foot, 0, 2, QStringLiteral("操 作 员:"), edtOperator);
    addLabelled(foot, 1, 0, QStringLiteral("说    明:"), edtRemark, 3);

    createGrid();

    bindField(EdtID, HeaderField::Id);
    bindField(dtTradeDate, HeaderField::Date);
    bindField(cbWarehouse, HeaderField::Warehouse);
    bindField(cbReason, HeaderField::Reason);
    bindField(edtSheet, HeaderField::Voucher);
    bindField(cbMaker, HeaderField::Handler);
    bindField(edtRemark, HeaderField::Remark);
    bindField(edtOperator, HeaderField::Operator);

    setTabOrder(dtTradeDate, cbWarehouse);
    setTabOrder(cbWarehouse, cbReason);
    setTabOrder(cbReason, Grid);
    setTabOrder(Grid, cbMaker);
    setTabOrder(cbMaker, edtRemark);
    // Matches the tab chain set just above: the reason comes before the grid and the handler after
    // it.
    lineGrid()->setNeighbours(cbReason, cbMaker);
    firstField = dtTradeDate;
}

void TAdjustFrm::FillPickLists()
{
    // The shared lists are filled first, so the check below sees the reasons already stored.
    TMultiFrm::FillPickLists();
    LookupList &reasons = session().lists().adjustReasons;
    for (const char *r : commonReasons) {
        const QString name = QString::fromUtf8(r);
        // Only names missing from the list are added, so repeated calls or stored reasons never
        // produce a second entry.
        if (reasons.IndexOfName(name) < 0)
            reasons.AddPending(name);
    }
}

int TAdjustFrm::quantityColumn() const
{
    return columnOf(LineField::Quantity);
}

} // namespace velmora
