#include "documents/first_goods_form.h"

#include "documents/in_out_form.h"

namespace velmora {

TFirstGoodsFrm::TFirstGoodsFrm(QWidget *parent) : TStockLinesFrm(parent)
{
    setObjectName(QStringLiteral("TFirstGoodsFrm"));
}

void TFirstGoodsFrm::overlayLeft(int row, int column)
{
    // A newly chosen goods or warehouse starts with no cost price; one typed afterwards is kept.
    if (column == columnOf(LineField::Goods) || column == columnOf(LineField::Warehouse))
        setCell(row, columnOf(LineField::Cost), QStringLiteral("0"));
}

void TFirstGoodsFrm::cellEdited(int row, int column)
{
    applyWarehouseDefault(this, row, column, columnOf(LineField::Warehouse), columnOf(LineField::Remark));
}

} // namespace velmora
