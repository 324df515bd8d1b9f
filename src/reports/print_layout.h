#pragma once

#include "data/barcode_rules.h"

#include "reports/print_template.h"
#include "reports/report_result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace velmora::reports {

// What one print hands to its template: the rows of its data set (one per bill line, report row or
// ledger line), with the columns, hidden columns and footer sums the screen shows, and the texts a
// template asks for by function.
struct PrintData
{
    QString dataSet;       // the name fields may be prefixed with: "H", "DBP1", "Jit"
    QString title;         // Title: the report's or the document kind's caption
    QString reportInfo;    // ReportInfo(): the condition text of the print
    QString suggestedName; // for export file names: the document number or the report title
    ReportResult rows;
    QHash<QString, QVariant> constants; // fields that read the same on every row (FHead), upper-case keys

    // The column of a field name (compared without regard to case), -1 when there is none.
    int fieldIndex(const QString &name) const;
    bool hasField(const QString &name) const;
};

// One thing drawn on a page, in millimetres from the page's top left corner; texts are resolved.
struct PageItem
{
    ElementKind kind = ElementKind::Text; // Text, Line, Box, Image or Barcode
    double x = 0, y = 0, w = 0, h = 0;
    QString text;                               // Text: what is printed; Image: the file's full path; Barcode: the code
    QByteArray imageData;                       // Image: the picture as read when the print was laid out
    BarcodeKind barcode = BarcodeKind::Code128; // Barcode: the symbology it is drawn in
    PrintFont font;                             // family and size always set
    QString color;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Middle;
    bool wrap = false;
    int frame = FrameNone;
    double lineWidth = 0.2;
    bool printed = true; // false: on the pre-printed form already; shown dimmed at most, never output
};

struct LaidOutPage
{
    QList<PageItem> items;
};

// A print ready for any output: the page size as printed (after the orientation), the pages, and
// the warnings the user should see (a missing image).
// The background picture of a template, placed on the sheet (mm), for the designer and the preview.
struct PageBackground
{
    QString path;    // full path; empty when the template has none or the file cannot be used
    QByteArray data; // the picture as read when the print was laid out
    double x = 0, y = 0, w = 0, h = 0;
    double opacity = 0.5;
    bool inPreview = false;
};

struct LaidOutDocument
{
    QString title;
    QString suggestedName;
    double pageWidthMm = 210;
    double pageHeightMm = 297;
    bool landscape = false;
    QList<LaidOutPage> pages;
    QStringList warnings;
    PageBackground background;
};

// The document as it goes to paper and files: without the items marked not to be printed.
LaidOutDocument printedItemsOnly(const LaidOutDocument &doc);

// What one print may cost, so that a hostile or mistaken template (a thousand elements in a band of a
// tenth of a millimetre that fills every page, a picture on every row) is refused with the reason
// before it takes the memory instead of exhausting it. A report of 10,000 rows of 12 columns needs
// 120,000 items on 250 pages.
inline constexpr int MaxPrintPages = 10'000;
inline constexpr qint64 MaxPrintItems = 1'000'000;
inline constexpr qint64 MaxPrintImagePixels = 500'000'000; // every picture drawn, summed over the pages

// Lays the data out with the template: bands, the fill rule, page n of m (after counting the pages),
// sums. `fileName` names the template in errors; images are looked for in `imageFolder` when their
// path is relative and read once (print_image.h). Unknown fields and a print beyond the limits above
// throw TemplateError before anything is laid out; an expression without a figure (a division by zero)
// prints nothing and is named in the warnings.
LaidOutDocument layoutPrint(const PrintTemplate &tpl, const PrintData &data, const QString &fileName,
                            const QString &imageFolder = QString());

// The fields the template reads that the data does not have, as errors naming file and line.
void checkTemplateFields(const PrintTemplate &tpl, const PrintData &data, const QString &fileName);

} // namespace velmora::reports
