#pragma once

#include "documents/document.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// Whose name a document of the kind carries as its partner.
enum class PartnerSide { None, Supplier, Customer };

// The facts of one document kind, in one place: the forms, the checks, numbering and printing read them
// here instead of deciding by the kind's code.
struct DocumentKind
{
    int code = 0;
    DocumentFamily family = DocumentFamily::None;
    QString numberingName; // the name NextBillNumber records for the kind's numbers
    PartnerSide partner = PartnerSide::None;
    QString partnerTitle;       // the partner's caption on the form, in messages and on the print
    QString settledLabel;       // the form's caption of the amount settled at once (bills)
    QString amountTitle;        // receipts, payments, opening balances: the caption of their amount
    QString amountColumn;       // … and the t_balance column that holds it
    QString printTemplate;      // the print template's name
    QString typeTitle;          // receipts and payments: the caption of their income or expense type
    QStringList browserColumns; // the captions of the browser's list, in the order of its query
};

// Every document kind a window opens, in menu order.
const QList<DocumentKind> &documentKinds();
// The kind of a code, or nullptr for a code that is no document kind.
const DocumentKind *documentKind(int code);

} // namespace velmora
