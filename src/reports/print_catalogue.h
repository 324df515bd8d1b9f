#pragma once

#include "reports/grid_export.h"
#include "reports/print_layout.h"
#include "reports/report_conditions.h"
#include "reports/report_result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmora {

class Database;

namespace reports {

// Where every print finds its template and its data.
//
// A template is the file reports/<name>.xml of the program folder; when that file is missing, the
// default compiled into the program is used, so a first start prints everything. The names:
//   2001, 9201, 2002, 9202          the goods bills (data set H: one row per line of Q_inout)
//   RPBalanceIn, RPBalanceOut       receipt, payment (DBP1: the voucher)
//   RPFirstGoods, RPMove            opening stock, transfer (DBP1: the lines of Q_inout)
//   RPFirstBalanceIn, ...Out        opening receivable, payable (DBP1: the document)
//   RP…                             each report of the report window (DBP1: the rows the grid shows)
//   RPPayBalance, RPRecBalance, RPPayBalanceAmount, RPRecBalanceAmount, RPDealIn
//                                   the ledgers and 经营业绩表 (Jit: the grid's rows)

// The template name of a document kind; empty for a kind that prints nothing.
QString documentTemplateName(int code);
// The template name of a report of the report window, a ledger or 3015; 3006 by its query kind.
QString reportTemplateName(int code, const QString &salesRankingKind = QString());

// Every name that has a default template, in a stable order.
QStringList defaultTemplateNames();
// The default template's XML; empty for an unknown name.
QByteArray defaultTemplateText(const QString &name);

// The folder user templates live in: AppDir + "reports/".
QString templateFolder(const QString &appDir);

// A template ready to print, with the name errors give for it.
struct LoadedTemplate
{
    PrintTemplate tpl;
    QString fileName;  // the user file's path, or "<name>.xml (默认)"
    QString path;      // the user file's path, empty for the default
    QByteArray source; // the XML it was read from
};
// A template file larger than this is no template: it is refused before it is read.
inline constexpr qint64 MaxTemplateFileBytes = 4 * 1024 * 1024;

// Reads a user's template file: only a regular file of at most MaxTemplateFileBytes, so a pipe or a
// device under a template's name is refused at once instead of blocking the print. Throws TemplateError.
QByteArray readTemplateFile(const QString &path);

// Reads reports/<name>.xml of the program folder, or the default when there is no such file.
// Throws TemplateError for a file that cannot be read or used.
LoadedTemplate loadTemplate(const QString &appDir, const QString &name);

// The data the print of this template name hands over (its data set, fields, hidden columns, footer
// and texts) with a few sample rows in which every field is filled as its column shows it. False
// when no print uses the name.
bool samplePrintData(const QString &templateName, PrintData *data);

// What checking a template file found besides a refusal.
struct TemplateCheck
{
    bool used = true;     // false: no print uses a template of this file's name
    QStringList warnings; // what its print would warn about (a picture it cannot use, a division by zero)
};
// Checks a template file of reports/ as its print would use it: read, parsed, its fields checked
// against the data of its print and laid out with sample rows (its pictures read, its size limits
// applied). Throws TemplateError for everything that would stop the print.
TemplateCheck checkTemplateFile(const QString &appDir, const QString &path);

// The data of a stored document, by number: its kind decides the query and the template. Throws
// UserError "没有数据，不能进行此操作！" for an empty or unknown number.
struct DocumentPrint
{
    int code = 0;
    QString templateName;
    PrintData data;
};
DocumentPrint documentPrint(Database &db, const QString &id);

// The ReportInfo text a report window print sets for the code: the dates (and boxes) of its condition
// window. `result` is read for the 存货明细表 strip.
QString reportInfoFor(int code, const ReportConditions &conditions, const ReportResult &result);

// A report window, ledger or 3015 result as print data. The grid's hidden columns stay hidden.
PrintData reportPrintData(const ReportResult &result, const QString &reportInfo, const QString &dataSet = QStringLiteral("DBP1"));

// The rows of a string grid as the pipeline of the ledger and statement windows hands them over: one
// record per grid row, the fields named by the column titles, figures as numbers; FHead is reportInfo.
PrintData gridPrintData(const GridExport &grid, int code, const QString &reportInfo);

// The whole way from template to pages: load, check, lay out. Throws TemplateError (and the
// CapitalAmountError of an amount that cannot be written in words).
LaidOutDocument preparePrint(const QString &appDir, const QString &templateName, const PrintData &data);

} // namespace reports
} // namespace velmora
