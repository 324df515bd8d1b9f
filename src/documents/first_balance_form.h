#pragma once

#include "documents/edit_form.h"

namespace velmora {

// Opening receivables (8003) and payables (8004): what a partner owes, or is owed, on the first day.
class TFirstBalanceFrm : public TSingleFrm
{
    Q_OBJECT

public:
    explicit TFirstBalanceFrm(QWidget *parent = nullptr);

    QLabel *Label5 = nullptr;
    PickList *cbDepa = nullptr;
    QLabel *lbFact = nullptr;
    QLineEdit *edtFact = nullptr;
};

} // namespace velmora
