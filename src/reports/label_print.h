#pragma once

#include "reports/print_layout.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

class Database;

namespace reports {

// 价签: price and barcode labels of goods, printed through the label templates (editable in the designer
// like every template). A template prints `across` labels side by side in one detail row: the fields of
// the first are 品名, 规格, 单位, 售价, 零售价, 批发价, 条码, those of the second 品名_2, 规格_2, … and so on.
struct LabelTemplate
{
    QString name;    // the template's name (reports/<name>.xml)
    QString caption; // what the label window offers
    int across = 1;
};
const QList<LabelTemplate> &labelTemplates();
// The label template of a name or caption, or nullptr.
const LabelTemplate *findLabelTemplate(const QString &nameOrCaption);
// The default XML of a label template; empty for another name.
QByteArray defaultLabelTemplateText(const QString &name);

// How many labels of one goods.
struct LabelRequest
{
    QString goods;
    int count = 1;
};

// The labels' data: one label per copy, in the order asked, `across` to a row. Throws UserError for a
// goods that is not in the goods list and for counts below 0 (0 prints none of it).
PrintData labelPrintData(Database &db, const QList<LabelRequest> &labels, int across);

// The labels of a purchase bill: one per unit received of each line (a count a user can still change).
QList<LabelRequest> labelsOfBill(Database &db, const QString &billId);

// The most labels one print takes: a mistyped count must not fill the printer.
constexpr int maxLabels = 10000;

} // namespace reports
} // namespace velmora
