#pragma once

#include "documents/move_form.h"

namespace velmora {

// Opening stock (8002): what each warehouse holds, at what unit price, on the first day.
class TFirstGoodsFrm : public TStockLinesFrm
{
    Q_OBJECT

public:
    explicit TFirstGoodsFrm(QWidget *parent = nullptr);

protected:
    int headerPanelColumn() const override { return 3; }
    int footerPanelColumn() const override { return 3; }
    int firstColumnAfterLoad() const override { return 3; }
    void overlayLeft(int row, int column) override;
    void cellEdited(int row, int column) override;
};

} // namespace velmora
