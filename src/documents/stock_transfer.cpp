// Stock transfers: lines move goods from one warehouse to another; no partner, no money row.

#include "app/session.h"
#include "documents/save_context.h"

namespace velmora::stock_transfer {

CheckResult check(Session &s, Document &doc)
{
    CheckResult r;
    doc.operatorName = s.CurrentOperator;
    if (doc.handler.isEmpty()) {
        r.message = QStringLiteral("请输入或选择经手人！");
        r.focus = CheckFocus::Handler;
        return r;
    }
    if (doc.total.isEmpty())
        doc.total = QStringLiteral("0");
    for (int i = 0; i < doc.lines.size(); ++i) {
        DocumentLine &l = doc.lines[i];
        for (QString *cell : {&l.unitPrice, &l.quantity, &l.amount}) {
            if (cell->isEmpty())
                *cell = QStringLiteral("0");
        }
        if (l.isLine() && l.warehouse == l.warehouseTo) {
            r.message = QStringLiteral("两个货位不能一样，请重新选择！");
            r.focus = CheckFocus::Line;
            r.line = i;
            r.column = lineColumnOf(2012, LineField::WarehouseTo);
            return r;
        }
    }
    return r;
}

// The goods move at the line's unit price (filled from the leaving warehouse's unit value): it is the
// cost by which the stock reports move their value from one warehouse to the other.
void write(SaveContext &c)
{
    writeGoodsDocument(c, GoodsHead());
}

} // namespace velmora::stock_transfer
