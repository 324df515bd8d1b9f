// Stock adjustments (报损 / 报溢): each line corrects what one warehouse holds of a goods by a signed
// quantity, a gain positive and a loss negative, valued at the goods' cost; no partner, no money row.

#include "app/session.h"
#include "app/text_format.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "documents/save_context.h"

namespace velmora::stock_adjustment {

CheckResult check(Session &s, Document &doc)
{
    CheckResult r;
    doc.operatorName = s.CurrentOperator;
    doc.total = QStringLiteral("0");
    if (doc.warehouse.trimmed().isEmpty()) {
        r.message = QStringLiteral("请输入或选择货位！");
        r.focus = CheckFocus::Warehouse;
        return r;
    }
    if (doc.reason.trimmed().isEmpty()) {
        r.message = QStringLiteral("请输入或选择调整原因！");
        r.focus = CheckFocus::Reason;
        return r;
    }
    if (doc.handler.isEmpty()) {
        r.message = QStringLiteral("请输入或选择经手人！");
        r.focus = CheckFocus::Handler;
        return r;
    }
    bool anyLine = false;
    for (int i = 0; i < doc.lines.size(); ++i) {
        DocumentLine &l = doc.lines[i];
        if (!l.isLine())
            continue;
        // Every line moves stock in the warehouse of the header.
        if (!l.warehouse.trimmed().isEmpty() && l.warehouse.trimmed() != doc.warehouse.trimmed()) {
            r.message = QStringLiteral("第%1行的货位“%2”与单据的货位“%3”不同").arg(i + 1).arg(l.warehouse, doc.warehouse);
            r.focus = CheckFocus::Line;
            r.line = i;
            r.column = lineColumnOf(doc.code, LineField::Goods);
            return r;
        }
        l.warehouse = doc.warehouse;
        anyLine = true;
        bool ok = false;
        const double q = parseNumber(l.quantity, &ok);
        if (ok && q == 0) {
            r.message = QStringLiteral("第%1行的数量为 0：盘盈填正数，盘亏填负数").arg(i + 1);
            r.focus = CheckFocus::Line;
            r.line = i;
            r.column = lineColumnOf(doc.code, LineField::Quantity);
            return r;
        }
    }
    if (!anyLine) {
        r.message = QStringLiteral("请输入调整的货品！");
        r.focus = CheckFocus::Line;
        r.line = 0;
        r.column = lineColumnOf(doc.code, LineField::Goods);
    }
    return r;
}

void write(SaveContext &c)
{
    Document &d = c.doc;
    LookupLists &lists = c.session.lists();
    const QString storage = c.idOf(lists.warehouses, d.warehouse.trimmed(), QStringLiteral("货位"));
    const QString reason = c.idOf(lists.adjustReasons, d.reason.trimmed(), QStringLiteral("调整原因"));
    for (DocumentLine &l : d.lines)
        l.warehouse = d.warehouse.trimmed();
    GoodsHead head;
    // The count sheet an adjustment was made from, by its number.
    if (!d.voucher.isEmpty())
        head.voucher = d.voucher;
    writeGoodsDocument(c, head);
    // After the head row, in the same batch as the rest of the document.
    c.batch.append(QStringLiteral("update t_inout set storage=:storage,reason=:reason where billtype=:billtype and id=:id"),
                   {{QStringLiteral("storage"), storage},
                    {QStringLiteral("reason"), reason},
                    {QStringLiteral("billtype"), d.code},
                    {QStringLiteral("id"), d.id}});
}

} // namespace velmora::stock_adjustment
