// Receipts (2003) and payment vouchers (2004): one T_Balance row each.

#include "app/session.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "documents/save_context.h"

namespace velmora::money_voucher {

// The fields are checked in order: partner, type, handler. The first empty one fills the message
// and focus and returns at once. When all three are present, the result carries no message, and
// the amount and operator are filled in as side effects.
CheckResult check(Session &s, Document &doc)
{
    CheckResult r;
    // These texts are not trimmed: a blank partner is a name like any other.
    if (doc.partner.isEmpty()) {
        r.message = QStringLiteral("请输入或选择往来单位！");
        r.focus = CheckFocus::Partner;
        return r;
    }
    if (doc.type.isEmpty()) {
        r.message = doc.code == 2003 ? QStringLiteral("请输入或选择收入类型！") : QStringLiteral("请输入或选择支出类型！");
        r.focus = CheckFocus::Type;
        return r;
    }
    if (doc.handler.isEmpty()) {
        r.message = QStringLiteral("请输入或选择经手人！");
        r.focus = CheckFocus::Handler;
        return r;
    }
    // An empty amount becomes "0", so write always has a number to read.
    if (doc.amount.isEmpty())
        doc.amount = QStringLiteral("0");
    // The operator is whoever is signed in when the check runs, and write stores that value as it
    // stands.
    doc.operatorName = s.CurrentOperator;
    return r;
}

// Receipts look the partner up among customers and payment vouchers among suppliers. The handler
// is looked up among handlers. The amount goes to InPrice for a receipt and to OutPrice for a
// payment, with 0.0 in the other column.
void write(SaveContext &c)
{
    Document &d = c.doc;
    LookupLists &lists = c.session.lists();
    const bool receipt = d.code == 2003;
    const QString depa = receipt ? c.idOf(lists.customers, d.partner, QStringLiteral("购货单位"))
                                 : c.idOf(lists.suppliers, d.partner, QStringLiteral("供货单位"));
    const QString maker = c.idOf(lists.handlers, d.handler, QStringLiteral("经手人"));
    // The type is stored as its name; it must still be a known type (new ones were saved just now).
    c.idOf(receipt ? lists.incomeTypes : lists.expenseTypes, d.type, receipt ? QStringLiteral("收入类型") : QStringLiteral("支出类型"));
    const double amount = SaveContext::numberOf(d.amount, receipt ? QStringLiteral("实收金额") : QStringLiteral("实付金额"));

    // One parameter map serves both statements. The update is keyed by BillType and id, so saving
    // never changes either of them.
    c.batch.append(c.isNew
                ? QStringLiteral("insert into T_Balance(BillType,id,makedate,depa,Type,Mode,InPrice,OutPrice,Maker,remark,operator) "
                                 "values(:BillType,:id,:makedate,:depa,:Type,:Mode,:InPrice,:OutPrice,:maker,:remark,:operator)")
                : QStringLiteral("update T_Balance set makedate=:makedate,depa=:depa,Type=:Type,Mode=:Mode,InPrice=:InPrice,"
                                 "OutPrice=:OutPrice,maker=:maker,remark=:remark,operator=:operator where billtype=:BillType and id=:id"),
                {{QStringLiteral("BillType"), d.code},
                 {QStringLiteral("id"), d.id},
                 {QStringLiteral("makedate"), d.date},
                 {QStringLiteral("depa"), depa},
                 {QStringLiteral("Type"), d.type},
                 {QStringLiteral("Mode"), receipt ? QStringLiteral("收入") : QStringLiteral("支出")},
                 {QStringLiteral("InPrice"), receipt ? amount : 0.0},
                 {QStringLiteral("OutPrice"), receipt ? 0.0 : amount},
                 {QStringLiteral("maker"), maker},
                 {QStringLiteral("remark"), d.remark},
                 {QStringLiteral("operator"), d.operatorName}});
}

} // namespace velmora::money_voucher
