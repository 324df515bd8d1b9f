#pragma once

#include "data/db_error.h"
#include "documents/document.h"
#include "documents/document_logic.h"

#include <QString>
#include <QVariant>

namespace velmora {

class Database;
class LookupList;
class Session;

// A refusal inside a save: rolls the transaction back, and its text becomes the failure's detail.
class SaveFailure : public UserError
{
public:
    using UserError::UserError;
};

// What the family units need while they write one document inside the save transaction.
struct SaveContext
{
    Session &session;
    Database &db;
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
// kind's order (write runs inside the save transaction, after SavePending and the numbering).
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

// Takes back and deletes the stored lines of the document, ready for the new ones.
void removeStoredLines(SaveContext &c);

// Inserts line rows of one document with one prepared statement.
class LineWriter
{
public:
    explicit LineWriter(Database &db);
    ~LineWriter();
    // storage1 is written only for transfers (an empty QVariant leaves it NULL).
    void write(const QString &id, const QString &goods, const QString &unit, const QString &storage, const QVariant &storage1,
               double unitPrice, double num, double price, const QString &remark, double cost);

private:
    struct Impl;
    Impl *m_impl;
};

} // namespace velmora
