#pragma once

#include "documents/goods_catalogue.h"
#include "documents/table_file.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

class Session;

// Importing the goods catalogue from a spreadsheet (a shop moving from one): rows are matched with the
// goods list by 品名, the columns named as goodsFields() are read, other columns are ignored, and an
// empty cell leaves what is stored. The plan lists every change before anything is written; a file with
// any bad row is refused whole.
struct GoodsImportPlan
{
    QList<GoodsRecord> records; // the new or changed records, in file order
    QList<int> recordLines;     // the file row of each record
    QStringList changes;        // one line per new or changed goods, for the preview
    QStringList problems;       // bad rows (第n行…) and file errors: nothing may be applied
    QStringList ignoredColumns;
    int added = 0;
    int changed = 0;
    int unchanged = 0;

    bool ok() const { return problems.isEmpty(); }
};

GoodsImportPlan planGoodsImport(Session &s, const TableFile &file);

// Stores the plan's records in one transaction. Throws UserError, with nothing written, when the plan
// has problems or a record is refused at storing (another client took a barcode meanwhile).
void applyGoodsImport(Session &s, GoodsImportPlan &plan);

// The whole catalogue as rows: the header of goodsFields() titles, then one row per goods.
QList<QStringList> goodsExportRows(Database &db);

} // namespace velmora
