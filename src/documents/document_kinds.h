#pragma once

#include "documents/document.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// Whose name a document of the kind carries as its partner.
enum class PartnerSide { None, Supplier, Customer };

// One column of the header: the value it holds and the caption of the browser's column that shows it.
struct HeaderColumn
{
    HeaderField field;
    QString caption;
};

// The facts of one document kind, in one place: the forms, the browser, the checks, numbering and
// printing read them here instead of deciding by the kind's code. The kind's rights row is the one of
// the same code in the rights table (security/rights.cpp), which also holds the rows of the reports and
// the menu groups and fixes the order new operators receive them in.
struct DocumentKind
{
    int code = 0;
    DocumentFamily family = DocumentFamily::None;
    QString numberingName; // the name NextBillNumber records for the kind's numbers
    PartnerSide partner = PartnerSide::None;
    QString partnerTitle;  // the partner's caption on the form, in messages and on the print
    QString settledLabel;  // the form's caption of the amount settled at once (bills)
    QString amountTitle;   // receipts, payments, opening balances: the caption of their amount
    QString amountColumn;  // … and the t_balance column that holds it
    QString printTemplate; // the print template's name
    QString typeTitle;     // receipts and payments: the caption of their income or expense type
    // The header in the order of the browser's columns. A form's control of a field carries its position
    // here, 1-based, as its tag, so the header moves between the form and the list row as one list.
    QList<HeaderColumn> header;
    // The line grid's columns 1.. (column 0 is the marker column); empty for kinds without lines.
    QList<LineColumn> lineColumns;
    // The master-data lists (their billtypes) the kind's form offers, in the order SavePending,
    // MarkPendingSaved and DiscardPending take them.
    QList<int> lookupLists;
};

// Every document kind a window opens, in menu order.
const QList<DocumentKind> &documentKinds();
// The kind of a code, or nullptr for a code that is no document kind.
const DocumentKind *documentKind(int code);
// The position (1-based) of a field in the kind's header, or -1 when the kind has no such field.
int headerColumnOf(int code, HeaderField field);

} // namespace velmora
