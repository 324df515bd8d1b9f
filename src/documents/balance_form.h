#pragma once

#include "documents/edit_form.h"

namespace velmora {

// Receipts (2003) and payment vouchers (2004): one balance row naming a partner, a type and an amount.
class TBalanceFrm : public TSingleFrm
{
    Q_OBJECT

public:
    explicit TBalanceFrm(QWidget *parent = nullptr);

    QLabel *Label5 = nullptr;
    PickList *cbDepa = nullptr;
    QLabel *lbInType = nullptr;
    PickList *cbInType = nullptr;
    QLabel *lbFact = nullptr;
    QLineEdit *edtFact = nullptr;
    QLabel *lb1 = nullptr;
    QLabel *lb2 = nullptr;

    // The partner's open amount: receivable of a customer on receipts, payable of a supplier on payments.
    void ShowPartnerBalance();

protected:
    void afterHeaderLoaded() override;
};

} // namespace velmora
