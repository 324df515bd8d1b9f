// Opening stock (8002): the stock held when the business starts, booked as money paid out.

#include "app/session.h"
#include "documents/save_context.h"

namespace velmora::opening_stock {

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
    for (DocumentLine &l : doc.lines) {
        for (QString *cell : {&l.unitPrice, &l.quantity, &l.amount, &l.cost}) {
            if (cell->isEmpty())
                *cell = QStringLiteral("0");
        }
    }
    return r;
}

void write(SaveContext &c)
{
    writeGoodsDocument(c, GoodsHead());
}

} // namespace velmora::opening_stock
