#pragma once

#include "data/db_error.h"
#include "data/statement_batch.h"
#include "documents/document.h"
#include "documents/document_logic.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace velmora {

class Database;
class LookupList;
class StatementBatch;
class Session;

// A refusal inside a save: rolls the transaction back, and its text becomes the failure's detail.
class SaveFailure : public UserError
{
public:
    using UserError::UserError;
};

// What the family units need while they write one document inside the save transaction. They add
// their statements to `batch`, which the save sends with its commit: on PostgreSQL the whole document
// is written in one round trip, whatever the number of its lines.
struct SaveContext
{
    Session &session;
    Database &db;
    StatementBatch &batch;
    Document &doc;
    bool isNew;
    int sign;
    bool rememberSalePrices = true;

    // The id of a name in its list; a name the list does not know fails the save.
    QString idOf(LookupList &list, const QString &name, const QString &what) const;
    // As idOf, but a blank (after trimming) name stands for no record: empty id.
    QString optionalIdOf(LookupList &list, const QString &name, const QString &what) const;
    // A header amount as a number; a text that is not a number fails the save.
    static double numberOf(const QString &text, const QString &what);
    // A line cell as a number; the failure names the grid row and column.
    double cellNumber(int line, LineField field) const;
};

// The family units: CheckInput of the kinds, and head row, postings and lines of one document in the
// kind's order (write runs inside the save transaction, after SavePending and the numbering, and adds
// its statements to the context's batch).
namespace goods_bill {
CheckResult check(Session &s, Document &doc);
void write(SaveContext &c);
} // namespace goods_bill
namespace money_voucher {
CheckResult check(Session &s, Document &doc);
void write(SaveContext &c);
} // namespace money_voucher
namespace stock_transfer {
CheckResult check(Session &s, Document &doc);
void write(SaveContext &c);
} // namespace stock_transfer
namespace opening_stock {
CheckResult check(Session &s, Document &doc);
void write(SaveContext &c);
} // namespace opening_stock
namespace opening_balance {
CheckResult check(Session &s, Document &doc);
void write(SaveContext &c);
} // namespace opening_balance
namespace stock_adjustment {
CheckResult check(Session &s, Document &doc);
void write(SaveContext &c);
} // namespace stock_adjustment

// What the family of a goods document adds to its head row: the partner (an id, empty for none), the
// custom voucher number (written only when it is valid) and the amount settled at once.
struct GoodsHead
{
    QString partner;
    QVariant voucher;
    double settled = 0;
};

// Writes a goods document as its kind's description (data/goods_kinds.h) says: the head row and, for a
// kind that posts one, its money row; on a re-save the stored lines are taken back and deleted; then
// the lines, their stock postings and unit values, each by one statement for all lines. afterLine runs
// for each line, in order, with the goods id and unit price.
void writeGoodsDocument(SaveContext &c, const GoodsHead &head,
                        const std::function<void(const QString &goods, double unitPrice)> &afterLine = {});

} // namespace velmora
