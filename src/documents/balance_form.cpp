/*
 * Builds the one-row form for receipts and payment vouchers. Code 2003 picks customers, income
 * types and the "实收" caption; any other code picks suppliers, expense types and "实付". The
 * constructor lays out and binds the fields, chains the tab order and connects leaving the partner
 * pick list to ShowPartnerBalance, which writes the partner's open amount beside it.
 * afterHeaderLoaded refreshes that amount and moves focus to the type.
 */
#include "documents/balance_form.h"

#include "app/session.h"
#include "data/lookup_lists.h"
#include "documents/partner_balance.h"
#include "documents/pick_list_widget.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace velmora {

TBalanceFrm::TBalanceFrm(QWidget *parent) : TSingleFrm(parent)
{
    setObjectName(QStringLiteral("TBalanceFrm"));
    resize(560, 380);
    // Decided once, so code() must already hold the document's code while the form is being
    // constructed.
    const bool receipt = code() == 2003;
    LookupLists &lists = session().lists();
    createCommonFields(Panel1);
    Label5 = titleLabel;
    cbDepa = newPickList(Panel1, receipt ? &lists.customers : &lists.suppliers);
    cbDepa->setObjectName(QStringLiteral("cbDepa"));
    cbInType = newPickList(Panel1, receipt ? &lists.incomeTypes : &lists.expenseTypes);
    cbInType->setObjectName(QStringLiteral("cbInType"));
    edtFact = newAmountEdit(Panel1);
    edtFact->setObjectName(QStringLiteral("edtFact"));
    lb1 = new QLabel(QStringLiteral("余额："), Panel1);
    lb2 = new QLabel(Panel1);
    lb2->setObjectName(QStringLiteral("lb2"));

    auto *grid = new QGridLayout(Panel1);
    grid->addWidget(Label5, 0, 0, 1, 4);
    addLabelled(grid, 1, 0, QStringLiteral("单据编号:"), EdtID);
    addLabelled(grid, 2, 0, QStringLiteral("交易日期:"), dtTradeDate);
    addLabelled(grid, 3, 0, QStringLiteral("往来单位:"), cbDepa);
    grid->addWidget(lb1, 3, 2);
    grid->addWidget(lb2, 3, 3);
    addLabelled(grid, 4, 0, receipt ? QStringLiteral("收入类型:") : QStringLiteral("支出类型:"), cbInType);
    // The caption label that addLabelled put in column 0 of the row; qobject_cast gives null if
    // that cell holds anything other than a QLabel.
    lbInType = qobject_cast<QLabel *>(grid->itemAtPosition(4, 0)->widget());
    addLabelled(grid, 5, 0, receipt ? QStringLiteral("实收金额:") : QStringLiteral("实付金额:"), edtFact);
    lbFact = qobject_cast<QLabel *>(grid->itemAtPosition(5, 0)->widget());
    addLabelled(grid, 6, 0, QStringLiteral("经 手 人:"), cbMaker);
    addLabelled(grid, 7, 0, QStringLiteral("说    明:"), edtRemark, 3);
    addLabelled(grid, 8, 0, QStringLiteral("操 作 员:"), edtOperator);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(9, 1);

    bindField(EdtID, HeaderField::Id);
    bindField(dtTradeDate, HeaderField::Date);
    bindField(cbDepa, HeaderField::Partner);
    bindField(cbInType, HeaderField::Type);
    bindField(edtFact, HeaderField::Amount);
    bindField(cbMaker, HeaderField::Handler);
    bindField(edtRemark, HeaderField::Remark);
    bindField(edtOperator, HeaderField::Operator);

    setTabOrder(dtTradeDate, cbDepa);
    setTabOrder(cbDepa, cbInType);
    setTabOrder(cbInType, edtFact);
    setTabOrder(edtFact, cbMaker);
    setTabOrder(cbMaker, edtRemark);
    firstField = dtTradeDate;
    connect(cbDepa, &PickList::left, this, &TBalanceFrm::ShowPartnerBalance);
}

void TBalanceFrm::ShowPartnerBalance()
{
    // The receipt flag makes the helper read a customer's receivable or a supplier's payable for
    // the partner's name as typed.
    const PartnerBalanceText t = partnerBalanceText(s(), code() == 2003, cbDepa->text());
    lb2->setText(t.amount);
    // A negative amount shows red and any other amount blue.
    lb2->setStyleSheet(t.negative ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
    // Keeps the sign readable from the label itself, apart from its colour.
    lb2->setProperty("negative", t.negative);
}

void TBalanceFrm::afterHeaderLoaded()
{
    // A loaded partner was set without the user leaving the pick list, so the left signal has not
    // shown its balance yet.
    ShowPartnerBalance();
    cbInType->setFocus();
}

} // namespace velmora
