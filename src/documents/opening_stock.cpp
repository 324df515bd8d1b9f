// Opening stock (8002): the stock held when the business starts, booked as money paid out.

#include "app/session.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "data/posting.h"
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
    Document &d = c.doc;
    LookupLists &lists = c.session.lists();
    const QString maker = c.idOf(lists.handlers, d.handler, QStringLiteral("经手人"));
    const double total = SaveContext::numberOf(d.total, QStringLiteral("金额合计"));

    // The opening stock writes its head before its balance row; a re-save updates them the same way.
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

    BalanceRow row;
    BalanceRowFor(d.code, row, QString(), total, 0);
    row.id = d.id;
    row.maker = maker;
    row.makedate = d.date;
    row.remark = d.remark;
    PostBalance(c.db, c.isNew ? BalanceAction::Insert : BalanceAction::Update, row);

    removeStoredLines(c);
    LineWriter lines(c.db);
    for (int i = 0; i < d.lines.size(); ++i) {
        const DocumentLine &l = d.lines[i];
        if (!l.isLine())
            continue;
        const QString goods = c.idOf(lists.goods, l.goods, QStringLiteral("货品名称"));
        const QString unit = c.optionalIdOf(lists.units, l.unit, QStringLiteral("计量单位"));
        const QString storage = c.optionalIdOf(lists.warehouses, l.warehouse, QStringLiteral("货位"));
        const double p = c.cellNumber(i, LineField::UnitPrice);
        const double q = c.cellNumber(i, LineField::Quantity);
        const double amount = c.cellNumber(i, LineField::Amount);
        const double cost = c.cellNumber(i, LineField::Cost);
        lines.write(d.id, goods, unit, storage, QVariant(), p, q * c.sign, amount * c.sign, l.remark, cost);
        PostStock(c.db, storage, goods, q, p);
        UpdateGoodsValue(c.db, goods, p);
    }
}

} // namespace velmora::opening_stock
