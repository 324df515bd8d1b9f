/*
 * Builds the single-panel entry form for opening balances. Kind code 8003 takes partners from the
 * customer list and gives the amount the receivable label; any other code uses the supplier list
 * and the payable label. The common fields, a partner pick list and an amount edit are laid out on
 * a grid with each label beside its control. They are bound to their header fields so that the
 * base form loads, gathers and saves them, and chained in Tab order from the date to the remark,
 * with the date as a new document's first field.
 */
#include "documents/first_balance_form.h"

#include "app/session.h"
#include "data/lookup_lists.h"
#include "documents/pick_list_widget.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace velmora {

TFirstBalanceFrm::TFirstBalanceFrm(QWidget *parent) : TSingleFrm(parent)
{
    setObjectName(QStringLiteral("TFirstBalanceFrm"));
    resize(520, 340);
    const bool receivable = code() == 8003;
    LookupLists &lists = session().lists();
    createCommonFields(Panel1);
    Label5 = titleLabel;
    cbDepa = newPickList(Panel1, receivable ? &lists.customers : &lists.suppliers);
    cbDepa->setObjectName(QStringLiteral("cbDepa"));
    edtFact = newAmountEdit(Panel1);
    edtFact->setObjectName(QStringLiteral("edtFact"));

    auto *grid = new QGridLayout(Panel1);
    grid->addWidget(Label5, 0, 0, 1, 2);
    addLabelled(grid, 1, 0, QStringLiteral("单据编号:"), EdtID);
    addLabelled(grid, 2, 0, QStringLiteral("交易日期:"), dtTradeDate);
    addLabelled(grid, 3, 0, QStringLiteral("往来单位:"), cbDepa);
    addLabelled(grid, 4, 0, receivable ? QStringLiteral("债权金额:") : QStringLiteral("债务金额:"), edtFact);
    // The amount label is read back from the grid at row 4, column 0, where addLabelled placed it.
    lbFact = qobject_cast<QLabel *>(grid->itemAtPosition(4, 0)->widget());
    addLabelled(grid, 5, 0, QStringLiteral("经 手 人:"), cbMaker);
    addLabelled(grid, 6, 0, QStringLiteral("说    明:"), edtRemark);
    addLabelled(grid, 7, 0, QStringLiteral("操 作 员:"), edtOperator);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(8, 1);

    bindField(EdtID, HeaderField::Id);
    bindField(dtTradeDate, HeaderField::Date);
    bindField(cbDepa, HeaderField::Partner);
    bindField(edtFact, HeaderField::Amount);
    bindField(cbMaker, HeaderField::Handler);
    bindField(edtRemark, HeaderField::Remark);
    bindField(edtOperator, HeaderField::Operator);

    setTabOrder(dtTradeDate, cbDepa);
    setTabOrder(cbDepa, edtFact);
    setTabOrder(edtFact, cbMaker);
    setTabOrder(cbMaker, edtRemark);
    firstField = dtTradeDate;
}

} // namespace velmora
