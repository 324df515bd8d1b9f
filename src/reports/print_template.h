#pragma once

#include "data/db_error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora::reports {

// A template that cannot be used: not well-formed, an unknown element, band, field or function. The
// message names the file, the line and the reason; printing stops with it.
class TemplateError : public UserError
{
public:
    TemplateError(const QString &file, int line, const QString &reason);
    QString file() const { return m_file; }
    int line() const { return m_line; }
    QString reason() const { return m_reason; }

private:
    QString m_file;
    int m_line = 0;
    QString m_reason;
};

// Where an element was read from. It names the place in error messages and plays no part in
// comparing two templates, so a template written back and read again equals the one it came from.
struct SourceLine
{
    int line = 0;
    bool operator==(const SourceLine &) const { return true; }
};

enum class PageOrientation { Portrait, Landscape, Auto }; // Auto: landscape when the columns need it

struct PageSetup
{
    QString preset;       // "全张", "二等分", "三等分", "216x150", "A4", "A5" or empty for a custom size
    double widthMm = 210; // of the sheet as it is fed (portrait)
    double heightMm = 297;
    PageOrientation orientation = PageOrientation::Portrait;
    double leftMm = 6.35, rightMm = 6.35, topMm = 6.35, bottomMm = 6.35;
    bool operator==(const PageSetup &) const = default;
};

// The named page sizes; false for an unknown name.
bool pagePreset(const QString &name, double *widthMm, double *heightMm);
// The names of the page sizes, in the order the designer offers them.
QStringList pagePresetNames();

enum class ElementKind { Text, Line, Box, Image, Columns, Barcode };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };
enum FrameSide { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };
// Which row of the column set a <columns> element draws.
enum class ColumnsPart { Title, Cell, Footer };

// Font of an element; empty family or size 0 take the template's default font.
struct PrintFont
{
    QString family;
    double size = 0; // points
    bool bold = false;
    bool operator==(const PrintFont &) const = default;
};

// One positioned element of a band. Positions and sizes are millimetres from the band's top left,
// kept to 0.1 mm.
struct PrintElement
{
    ElementKind kind = ElementKind::Text;
    double x = 0, y = 0, w = 0, h = 0; // a line runs from (x, y) to (x + w, y + h)
    QString text;                      // Text: literal text with [expression] parts; Image: the file name
    PrintFont font;
    QString color; // "#rrggbb", empty for black
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Middle;
    bool wrap = false;
    int frame = FrameNone;                // frame lines of a text, FrameSide bits
    double lineWidth = 0.2;               // mm, of frames, lines and boxes
    ColumnsPart part = ColumnsPart::Cell; // Columns only
    QString fields;                       // Columns only: the fields shown, comma separated; empty for every visible one
    // Barcode only: the symbology, "auto" (EAN-13 or EAN-8 for such codes, else Code 128), "ean13", "ean8",
    // "code128" or "qr"; `text` is the expression of the code ("[条码]").
    QString symbology;
    // False for what the pre-printed form already carries (its labels and rules): designed and shown
    // dimmed by the designer, never printed nor exported.
    bool print = true;
    SourceLine source;
    bool operator==(const PrintElement &) const = default;
};

enum class BandKind { PageHeader, Header, Detail, Child, Footer, PageFooter };

// A band: page header and page footer on every page, the header once before the first row (on every
// page when `repeat` is set), the detail once per data row, the footer once after the last row. A
// child band with `fill` is printed again and again after the rows while more than `reserveMm` is left
// on the page, so ruled empty lines run down to the footer.
struct PrintBand
{
    BandKind kind = BandKind::Detail;
    double heightMm = 10;
    bool repeat = false;
    bool fill = false;
    double reserveMm = 11.9;
    // Detail only: the number of data rows one form holds (0 for as many as fit); the rest continue on
    // the next form, under the fill rule's empty lines on this one.
    int rowsPerPage = 0;
    QList<PrintElement> elements;
    SourceLine source;
    bool operator==(const PrintBand &) const = default;
};

// The scanned empty form a layout is designed on: shown in the designer and, when asked, in the
// preview; never printed. Position and size in mm from the sheet's top left; a height of 0 keeps the
// picture's proportions.
struct PrintBackground
{
    QString file; // PNG or JPEG; relative to the template folder
    double x = 0, y = 0, w = 0, h = 0;
    double opacity = 0.5; // 0.05 – 1
    bool preview = false; // shown in the print preview too
    bool operator==(const PrintBackground &) const = default;
};

// One print layout. A clean value: read it with parseTemplate, change it, write it with writeTemplate.
struct PrintTemplate
{
    QString title; // what the template is for, shown by the designer; not printed
    PageSetup page;
    PrintFont font{QStringLiteral("Noto Serif CJK SC"), 10, false};
    PrintBackground background;
    QList<PrintBand> bands;
    bool operator==(const PrintTemplate &) const = default;

    const PrintBand *band(BandKind kind) const;
};

// Reads a template; `fileName` names it in errors. Expressions are checked for their form and for the
// functions they call; their fields are checked against the data when it is printed.
PrintTemplate parseTemplate(const QByteArray &xml, const QString &fileName);
QByteArray writeTemplate(const PrintTemplate &tpl);

QString bandKindName(BandKind kind);

} // namespace velmora::reports
