#pragma once

#include "documents/multi_form.h"

namespace velmora {

// The header and footer that stock transfers and opening stock share: number, date and purpose on top;
// total, handler, remark and operator below the lines.
class TStockLinesFrm : public TMultiFrm
{
    Q_OBJECT

public:
    explicit TStockLinesFrm(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
};

// Stock transfers (2012): each line moves goods from one warehouse to another.
class TMoveFrm : public TStockLinesFrm
{
    Q_OBJECT

public:
    explicit TMoveFrm(QWidget *parent = nullptr);

    // The unit price of a line: the leaving warehouse's stock unit price, "0" when it holds none.
    void FillUnitPrice(int row);

protected:
    int headerPanelColumn() const override { return 5; }
    int footerPanelColumn() const override { return 5; }
    int firstColumnAfterLoad() const override { return 5; }
    void overlayLeft(int row, int column) override;
};

} // namespace velmora
