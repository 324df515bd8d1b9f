// Stock transfers (2012): lines move goods from one warehouse to another; no partner, no money row.

#include "app/session.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "data/posting.h"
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

void write(SaveContext &c)
{
    Document &d = c.doc;
    LookupLists &lists = c.session.lists();
    const QString maker = c.idOf(lists.handlers, d.handler, QStringLiteral("经手人"));
    const double total = SaveContext::numberOf(d.total, QStringLiteral("金额合计"));

    Query head(c.db,
               c.isNew ? QStringLiteral("insert into T_InOut(BillType,id,makedate,depa,usages,total,give,maker,remark,operator) "
                                        "values(:BillType,:id,:makedate,:depa,:usages,:total,:give,:maker,:remark,:operator)")
                       : QStringLiteral("update T_InOut set makedate=:makedate,depa=:depa,usages=:usages,total=:total,give=:give,"
                                        "maker=:maker,remark=:remark,operator=:operator where billtype=:BillType and id=:id"),
               Query::Cached);
    head.bind(QStringLiteral("BillType"), d.code)
        .bind(QStringLiteral("id"), d.id)
        .bind(QStringLiteral("makedate"), d.date)
        .bind(QStringLiteral("depa"), QString())
        .bind(QStringLiteral("usages"), d.purpose)
        .bind(QStringLiteral("total"), total)
        .bind(QStringLiteral("give"), 0.0)
        .bind(QStringLiteral("maker"), maker)
        .bind(QStringLiteral("remark"), d.remark)
        .bind(QStringLiteral("operator"), d.operatorName)
        .exec();

    removeStoredLines(c);
    LineWriter lines(c.db);
    for (int i = 0; i < d.lines.size(); ++i) {
        const DocumentLine &l = d.lines[i];
        if (!l.isLine())
            continue;
        const QString goods = c.idOf(lists.goods, l.goods, QStringLiteral("货品名称"));
        const QString unit = c.optionalIdOf(lists.units, l.unit, QStringLiteral("计量单位"));
        const QString from = c.optionalIdOf(lists.warehouses, l.warehouse, QStringLiteral("货位"));
        const QString to = c.optionalIdOf(lists.warehouses, l.warehouseTo, QStringLiteral("货位"));
        const double p = c.cellNumber(i, LineField::UnitPrice);
        const double q = c.cellNumber(i, LineField::Quantity);
        const double amount = c.cellNumber(i, LineField::Amount);
        // The goods move at the line's unit price (filled from the leaving warehouse's unit value): it is
        // the cost by which the stock reports move their value from one warehouse to the other.
        lines.write(d.id, goods, unit, from, to, p, q * c.sign, amount * c.sign, l.remark, p);
        PostStock(c.db, from, goods, -q, p);
        PostStock(c.db, to, goods, q, p);
        UpdateGoodsValue(c.db, goods, p);
    }
}

} // namespace velmora::stock_transfer
