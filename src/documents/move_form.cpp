/*
 * Lays out the header and footer shared by stock-line forms and fills a transfer line's unit
 * price. The TStockLinesFrm constructor places the number, date and purpose fields above the lines
 * and the total, handler, remark and operator below them. It then builds the grid, binds each
 * widget to its header field and sets the Tab chain. TMoveFrm writes a line's unit price from its
 * leaving warehouse whenever a pick list over the goods or warehouse column is left.
 */
#include "documents/move_form.h"

#include "documents/line_grid_widget.h"
#include "documents/pick_list_widget.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace velmora {

TStockLinesFrm::TStockLinesFrm(QWidget *parent) : TMultiFrm(parent)
{
    resize(900, 560);
    createCommonFields(PlHead);
    Label1 = titleLabel;
    auto *head = new QGridLayout(PlHead);
    head->addWidget(Label1, 0, 0, 1, 4);
    addLabelled(head, 1, 0, QStringLiteral("单据编号:"), EdtID);
    addLabelled(head, 1, 2, QStringLiteral("交易日期:"), dtTradeDate);
    addLabelled(head, 2, 0, QStringLiteral("用    途:"), edtUsages, 3);
    auto *foot = new QGridLayout(PlFooter);
    addLabelled(foot, 0, 0, QStringLiteral("金额合计:"), edtTotal);
    addLabelled(foot, 0, 2, QStringLiteral("经 手 人:"), cbMaker);
    addLabelled(foot, 1, 0, QStringLiteral("说    明:"), edtRemark);
    addLabelled(foot, 1, 2, QStringLiteral("操 作 员:"), edtOperator);

    // Must come before setTabOrder(edtUsages, Grid) and lineGrid(), since createGrid is what sets
    // Grid and the grid engine.
    createGrid();

    bindField(EdtID, HeaderField::Id);
    bindField(dtTradeDate, HeaderField::Date);
    bindField(edtTotal, HeaderField::Total);
    bindField(cbMaker, HeaderField::Handler);
    bindField(edtUsages, HeaderField::Purpose);
    bindField(edtRemark, HeaderField::Remark);
    bindField(edtOperator, HeaderField::Operator);

    // Tab runs date, purpose, grid, handler, remark; setNeighbours gives Ctrl+Tab and
    // Ctrl+Shift+Tab the same two widgets around the grid.
    setTabOrder(dtTradeDate, edtUsages);
    setTabOrder(edtUsages, Grid);
    setTabOrder(Grid, cbMaker);
    setTabOrder(cbMaker, edtRemark);
    lineGrid()->setNeighbours(edtUsages, cbMaker);
    firstField = dtTradeDate;
}

TMoveFrm::TMoveFrm(QWidget *parent) : TStockLinesFrm(parent)
{
    setObjectName(QStringLiteral("TMoveFrm"));
}

// Both the goods and the leaving warehouse must be filled; otherwise the price cell is left as it
// is. The write goes through setCell, so it is not reported as the user's edit.
void TMoveFrm::FillUnitPrice(int row)
{
    const QString goods = cell(row, columnOf(LineField::Goods));
    const QString from = cell(row, columnOf(LineField::Warehouse));
    if (goods.isEmpty() || from.isEmpty())
        return;
    setCell(row, columnOf(LineField::UnitPrice), transferUnitPriceFor(s(), from, goods));
}

// Leaving any other column changes nothing; because FillUnitPrice writes quietly, it never sets
// off another cellEdited.
void TMoveFrm::overlayLeft(int row, int column)
{
    if (column == columnOf(LineField::Goods) || column == columnOf(LineField::Warehouse))
        FillUnitPrice(row);
}

} // namespace velmora
