#pragma once

#include "documents/demo_data.h"
#include "documents/document_logic.h"
#include "documents/document.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace velmora {

class Session;

// Documents read from JSON: {"documents":[{"kind":2001,"date":"2026-03-01","partner":…,"lines":[…]}]}.
// Header fields: kind, date, id (to modify a stored document), partner, handler, voucher, purpose, remark,
// settled, type, amount. Line fields: goods, unit, warehouse, from and to (transfers), qty, price,
// remark, cost. Numbers may be written as JSON numbers or as text.
struct ParsedDocuments
{
    QList<Document> documents;
    QString error;   // empty when the whole file was understood
};
ParsedDocuments parseDocumentsJson(const QByteArray &json);

struct ImportResult
{
    bool ok = false;
    QString id;
    QString message;   // why the document was refused: its check, stock question or save failure
};

// Saves one document as its form would: empty cost cells of bills filled from the stock, new names made
// pending, the kind's check, the sales bill's stock questions (answered Yes only when answerYes), and the
// save (new without an id, otherwise over the stored document). A refused document leaves no pending
// names behind.
ImportResult importDocument(Session &s, Document &doc, bool answerYes, const SaveOptions &options = {});

// Fills an open, empty account set with the planned documents through the same save path, numbering
// each on its trade date, then sorts the goods into their categories. progress(saved) is called after
// every document. Returns how many documents were saved; throws UserError when one is refused.
int fillPlannedAccountSet(Session &s, const PlanScale &scale, const std::function<void(int)> &progress = {});

} // namespace velmora
