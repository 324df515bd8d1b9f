#pragma once

#include "documents/multi_form.h"

class QWidget;

namespace velmora {

// Purchase bills (2001), purchase returns (9201), sales bills (2002) and sales returns (9202).
class TInOutFrm : public TMultiFrm
{
    Q_OBJECT

public:
    explicit TInOutFrm(QWidget *parent = nullptr);

    QLineEdit *edtbillid = nullptr;
    PickList *cbDepa = nullptr;
    QLabel *lbDepa = nullptr;
    QLabel *lb2 = nullptr;
    QLabel *lbGive = nullptr;
    QLineEdit *edtGive = nullptr;
    QWidget *cashPanel = nullptr;
    QLineEdit *edtcost = nullptr;    // cash handed over
    QLineEdit *edtbalance = nullptr; // change

    bool isPurchase() const;
    bool cashPanelOn() const { return m_cash; }

    // The partner's open amount beside the partner (after leaving the partner pick list).
    void ShowPartnerBalance();
    // The cost price of a line from the chosen goods and warehouse.
    void FillCostPrice(int row);

protected:
    void FillPickLists() override;
    void afterHeaderLoaded() override;
    bool prepareSave() override;
    void clearForNext() override;
    int headerPanelColumn() const override { return 3; }
    int footerPanelColumn() const override { return 4; }
    int firstColumnAfterLoad() const override { return 5; }
    void overlayLeft(int row, int column) override;
    void overlayTextChanged(int row, int column, const QString &text) override;
    void cellEdited(int row, int column) override;
    bool settleInFull() const override { return m_cash; }
    void hideColumns() override;
    void totalsChanged() override;

private:
    void updateChange();

    bool m_cash = false;
};

// The warehouse rule shared by bills and opening stock: a row below the first that has no warehouse
// takes the one of the row above; typing a remark into a row without warehouse asks for one.
// Returns true when the warehouse was copied.
bool applyWarehouseDefault(TMultiFrm *form, int row, int column, int warehouseColumn, int remarkColumn);

} // namespace velmora
