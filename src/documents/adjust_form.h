#pragma once

#include "documents/multi_form.h"

namespace velmora {

class PickList;

// Stock adjustments (2013): the warehouse and reason on top, then the goods with signed quantities (a
// gain positive, a loss negative); handler, remark and operator below.
class TAdjustFrm : public TMultiFrm
{
    Q_OBJECT

public:
    explicit TAdjustFrm(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    PickList *cbWarehouse = nullptr;
    PickList *cbReason = nullptr;
    QLineEdit *edtSheet = nullptr; // the count sheet the adjustment was made from, read-only

protected:
    void FillPickLists() override;
    int headerPanelColumn() const override { return quantityColumn(); }
    int footerPanelColumn() const override { return quantityColumn(); }
    int firstColumnAfterLoad() const override { return quantityColumn(); }

private:
    int quantityColumn() const;
};

} // namespace velmora
