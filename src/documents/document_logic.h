#pragma once

#include "documents/document.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace velmora {

class Database;
class Session;

// Where CheckInput sends the focus after refusing a document.
enum class CheckFocus { None, Partner, Type, Handler, Line, Warehouse, Reason };

// The sales bill's stock check of one line: within stock, no stock row at all, or more than on hand.
enum class StockState { Enough, Missing, Short };

struct StockQuestion
{
    int line = -1; // index into Document::lines
    StockState state = StockState::Enough;
    QString text; // the question (empty when Enough); for Short also the status-bar warning
};

struct CheckResult
{
    QString message; // empty when the document passed
    CheckFocus focus = CheckFocus::None;
    int line = -1; // for CheckFocus::Line: the line, and the grid column to make current
    int column = -1;
    // Sales bills: one entry per line with goods, in row order. The caller asks the questions of the
    // entries that have one (a window with AskYesNoInfo); the first answer No refuses the save.
    QList<StockQuestion> stock;

    bool passed() const { return message.isEmpty(); }
};

// CheckInput of the kind: sets the operator to CurrentOperator, turns empty amounts and number cells
// into "0" and returns the kind's first refusal, or the stock questions of a sales bill.
CheckResult checkDocument(Session &s, Document &doc);
// Asks the stock questions in order and stops at the first No; true when every one was answered Yes.
bool answerStockQuestions(const CheckResult &result, const std::function<bool(const StockQuestion &)> &ask);

struct SaveResult
{
    bool ok = false;
    // On success: "新增成功，是否继续？" for a new document (the caller asks it; the save has already
    // committed) or "数据更新成功！". On failure: the kind's failure message.
    QString message;
    QString detail; // why it failed: the cell or name at fault, or the engine's text
    QString id;     // the document number

    QString fullMessage() const { return detail.isEmpty() ? message : message + QLatin1Char('\n') + detail; }
};

struct SaveOptions
{
    // Sales bills remember each line's price for the customer, in the save's own transaction.
    bool rememberSalePrices = true;
};

// Saves a checked document as new (editMode 1) or over the stored one (editMode 2) in one transaction:
// the kind's new master data (SavePending), the number (new only), head, lines and postings. Commits
// before returning; after a failure nothing of the attempt is left, the number sequence included, and
// the typed names stay pending for the next attempt. On success doc.id holds the number.
SaveResult storeDocument(Session &s, Document &doc, int editMode, const SaveOptions &options = {});

// The stored document with names instead of ids; lines as the form shows them (positive quantities on
// returns), optionally ordered by goods name. Throws UserError when there is no such document.
Document loadDocument(Session &s, int code, const QString &id, bool orderByGoods = false);
// Re-reads only the lines (the form's column-title click); a never-saved document gets none.
void reloadLines(Session &s, Document &doc, bool orderByGoods);

// Deletes documents of one kind in one transaction, giving back their stock and removing their
// balance rows. Throws DbError after rolling back, so a failure deletes nothing.
void deleteDocuments(Session &s, int code, const QStringList &ids);
// Deletes documents of any kinds, named by number, in one transaction. A number that names no document
// is refused with UserError before anything is deleted.
void deleteDocumentsByNumber(Session &s, const QStringList &ids);
// The kind of the stored document with the number, 0 when there is none.
int documentCodeOf(Database &db, const QString &id);
// The kinds of the stored documents among the numbers, by number (numbers that name none are left out);
// one query for all of them.
QHash<QString, int> documentCodesOf(Database &db, const QStringList &ids);

// The unit value T_Stock holds for goods in a warehouse (names); found is false when there is no row.
double stockUnitPrice(Session &s, const QString &warehouse, const QString &goods, bool *found);
// The cost cell a line gets when its goods and warehouse are chosen: "0" on purchases, the warehouse's
// current unit value on sales (a null text when there is no stock row: the cell keeps its text).
QString costPriceFor(Session &s, int code, const QString &warehouse, const QString &goods);
// The transfer's unit price cell: the leaving warehouse's unit value, or "0" when it holds no row.
QString transferUnitPriceFor(Session &s, const QString &warehouse, const QString &goods);
// Fills every empty cost cell of a bill as the form would have when the line was entered.
void fillCostPrices(Session &s, Document &doc);

} // namespace velmora
