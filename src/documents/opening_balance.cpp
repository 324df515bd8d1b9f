// Opening receivables (8003) and payables (8004): one T_Balance row carrying the amount as MustPrice.

#include "app/session.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "documents/save_context.h"

namespace velmora::opening_balance {

// Refuses with the focus on the first missing field, so when partner and handler are both blank
// the partner is named. A blank amount becomes "0", so write always converts a number text. The
// operator is filled only after both checks pass.
CheckResult check(Session &s, Document &doc)
{
    CheckResult r;
    if (doc.partner.isEmpty()) {
        r.message = QStringLiteral("请输入或选择往来单位！");
        r.focus = CheckFocus::Partner;
        return r;
    }
    if (doc.handler.isEmpty()) {
        r.message = QStringLiteral("请输入或选择经手人！");
        r.focus = CheckFocus::Handler;
        return r;
    }
    if (doc.amount.isEmpty())
        doc.amount = QStringLiteral("0");
    doc.operatorName = s.CurrentOperator;
    return r;
}

// The code decides the side: 8003 takes the partner from the customers and is booked as
// receivable; any other code takes it from the suppliers as payable. An unknown partner or handler
// name fails the save through idOf.
void write(SaveContext &c)
{
    Document &d = c.doc;
    LookupLists &lists = c.session.lists();
    const bool receivable = d.code == 8003;
    const QString depa = receivable ? c.idOf(lists.customers, d.partner, QStringLiteral("购货单位"))
                                    : c.idOf(lists.suppliers, d.partner, QStringLiteral("供货单位"));
    const QString maker = c.idOf(lists.handlers, d.handler, QStringLiteral("经手人"));
    const double amount = SaveContext::numberOf(d.amount, receivable ? QStringLiteral("债权金额") : QStringLiteral("债务金额"));

    // New documents insert a row and re-saves update the row matched by bill type and id. InPrice
    // and OutPrice are written as 0, so the whole MustPrice counts as open. For example, an amount
    // of 500 adds 500 to the partner's balance in PartnerBalanceQuery, whose type list holds the
    // Type written here.
    c.batch.append(c.isNew ? QStringLiteral(
                "insert into T_Balance(BillType,id,makedate,depa,Type,Mode,mustprice,InPrice,OutPrice,Maker,remark,operator) "
                "values(:BillType,:id,:makedate,:depa,:Type,:Mode,:MustPrice,:InPrice,:OutPrice,:maker,:remark,:operator)")
                    : QStringLiteral("update T_Balance set makedate=:makedate,depa=:depa,Type=:Type,Mode=:Mode,MustPrice=:MustPrice,"
                                     "InPrice=:InPrice,OutPrice=:OutPrice,maker=:maker,remark=:remark,operator=:operator "
                                     "where billtype=:BillType and id=:id"),
                {{QStringLiteral("BillType"), d.code},
                 {QStringLiteral("id"), d.id},
                 {QStringLiteral("makedate"), d.date},
                 {QStringLiteral("depa"), depa},
                 {QStringLiteral("Type"), receivable ? QStringLiteral("期初债权") : QStringLiteral("期初债务")},
                 {QStringLiteral("Mode"), receivable ? QStringLiteral("收入") : QStringLiteral("支出")},
                 {QStringLiteral("MustPrice"), amount},
                 {QStringLiteral("InPrice"), 0.0},
                 {QStringLiteral("OutPrice"), 0.0},
                 {QStringLiteral("maker"), maker},
                 {QStringLiteral("remark"), d.remark},
                 {QStringLiteral("operator"), d.operatorName}});
}

} // namespace velmora::opening_balance
