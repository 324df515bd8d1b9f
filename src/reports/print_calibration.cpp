/*
 * Applies, stores and prints per-printer calibration. calibrated maps each laid-out item through
 * position × scale + offset. calibrationFor and saveCalibration read and write one comma-separated
 * line per printer name in an ini section. parseOffset accepts a typed "X,Y" pair within limits.
 * calibrationPage builds a one-page document with a millimetre grid, labelled crosses and, given a
 * template, outlines where its bands land; the dialog passes that page through calibrated before
 * printing, so the page shows the profile's effect.
 */
#include "reports/print_calibration.h"

#include "app/ini_file.h"

#include <QPointF>
#include <QStringList>
#include <cmath>

namespace velmora::reports {

namespace {

const QString Section = QStringLiteral("Calibration");

QString number(double v)
{
    // Rounds to thousandths and then prints up to ten significant digits, so 1.23456 is stored as
    // "1.235" and 1.0 as "1".
    return QString::number(std::round(v * 1000) / 1000, 'g', 10);
}

PageItem lineItem(double x, double y, double w, double h, double width, const QString &color)
{
    // A line runs from (x, y) over the extent w, h. Calls here pass h = 0 for horizontal lines and
    // w = 0 for vertical ones.
    PageItem i;
    i.kind = ElementKind::Line;
    i.x = x;
    i.y = y;
    i.w = w;
    i.h = h;
    i.lineWidth = width;
    i.color = color;
    return i;
}

PageItem textItem(double x, double y, double w, double h, const QString &text, double size, HAlign align = HAlign::Left)
{
    PageItem i;
    i.kind = ElementKind::Text;
    i.x = x;
    i.y = y;
    i.w = w;
    i.h = h;
    i.text = text;
    i.font = PrintFont{QStringLiteral("Noto Sans CJK SC"), size, false};
    i.align = align;
    return i;
}

// The template's printed elements where one pass of its bands puts them: page header and header from
// the top margin, one detail line and the footer below, the page footer at the bottom.
void addTemplateBoxes(LaidOutPage &page, const PrintTemplate &tpl, double pageHeight)
{
    const QString blue = QStringLiteral("#1f5fbf");
    const PrintBand *pageFooter = tpl.band(BandKind::PageFooter);
    // Bands stack downward from the top margin, each moving y by its own height. Only one detail
    // line is drawn.
    double y = tpl.page.topMm;
    auto addBand = [&](const PrintBand &band, double top) {
        for (const PrintElement &e : band.elements) {
            // Elements that are not printed, and column groups, get no outline.
            if (!e.print || e.kind == ElementKind::Columns)
                continue;
            // Element x is relative to the left margin and element y to the band's top.
            const double x = tpl.page.leftMm + e.x;
            if (e.kind == ElementKind::Line) {
                page.items << lineItem(x, top + e.y, e.w, e.h, 0.2, blue);
                continue;
            }
            // Every non-line element gets a blue outline box; text elements also get their text at
            // 6 pt inside it, so the user sees where each field lands.
            PageItem box = lineItem(x, top + e.y, e.w, e.h, 0.2, blue);
            box.kind = ElementKind::Box;
            page.items << box;
            if (e.kind == ElementKind::Text) {
                PageItem label = textItem(x, top + e.y, e.w, e.h, e.text, 6);
                label.color = blue;
                page.items << label;
            }
        }
    };
    for (BandKind kind : {BandKind::PageHeader, BandKind::Header, BandKind::Detail, BandKind::Footer}) {
        // A band the template lacks takes no space, and the next band starts where the previous
        // one ended.
        if (const PrintBand *b = tpl.band(kind)) {
            addBand(*b, y);
            y += b->heightMm;
        }
    }
    if (pageFooter)
        addBand(*pageFooter, pageHeight - tpl.page.bottomMm - pageFooter->heightMm);
}

} // namespace

LaidOutDocument calibrated(const LaidOutDocument &doc, const PrintCalibration &c)
{
    LaidOutDocument out = doc;
    // An identity profile returns the copy untouched.
    if (c.isIdentity())
        return out;
    for (LaidOutPage &page : out.pages) {
        for (PageItem &i : page.items) {
            // Positions scale from the sheet's top left corner and then shift. For example, x 100
            // with scale 1.01 and offset −2 lands at 99. Widths and heights are only scaled.
            i.x = i.x * c.scaleX + c.offsetXMm;
            i.y = i.y * c.scaleY + c.offsetYMm;
            i.w *= c.scaleX;
            i.h *= c.scaleY;
        }
    }
    return out;
}

PrintCalibration calibrationFor(const QString &configPath, const QString &printerName)
{
    PrintCalibration c;
    // Without a printer name there is no key to look up, so the identity is returned without
    // reading the file.
    if (printerName.isEmpty())
        return c;
    const IniFile ini(configPath);
    const QStringList parts = ini.value(Section, printerName).split(QLatin1Char(','));
    // One field alone is ignored. Up to four fields are read, and missing scales stay 1, so
    // "1.5,-2" gives offsets 1.5 and −2 at scale 1. Fields beyond the fourth are not read.
    if (parts.size() < 2)
        return c;
    double values[4] = {0, 0, 1, 1};
    for (int i = 0; i < std::min<int>(4, int(parts.size())); ++i) {
        bool ok = false;
        const double v = parts.at(i).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return PrintCalibration{}; // a damaged line prints as designed rather than somewhere odd
        values[i] = v;
    }
    // A zero or negative scale discards the whole line, in the same way as an unreadable number.
    if (values[2] <= 0 || values[3] <= 0)
        return PrintCalibration{};
    return PrintCalibration{values[0], values[1], values[2], values[3]};
}

bool saveCalibration(const QString &configPath, const QString &printerName, const PrintCalibration &c)
{
    IniFile ini(configPath);
    // Removing the key for an identity profile means that printers at the default have no line at
    // all, and calibratedPrinters no longer lists them.
    if (c.isIdentity())
        ini.removeKey(Section, printerName);
    else
        ini.setValue(Section, printerName,
                     QStringList{number(c.offsetXMm), number(c.offsetYMm), number(c.scaleX), number(c.scaleY)}.join(QLatin1Char(',')));
    // The result is whatever saveAs reports for writing the file.
    return ini.saveAs(configPath);
}

QStringList calibratedPrinters(const QString &configPath)
{
    // The keys of the section are the printer names.
    return IniFile(configPath).keys(Section);
}

bool parseOffset(const QString &text, double *x, double *y)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return false;
    bool okX = false, okY = false;
    const double vx = parts.at(0).trimmed().toDouble(&okX);
    const double vy = parts.at(1).trimmed().toDouble(&okY);
    // Each coordinate must be finite and within ±100 mm. Spaces around the numbers are allowed,
    // and "1,2,3" fails on the count. On failure the outputs are left unchanged.
    if (!okX || !okY || !std::isfinite(vx) || !std::isfinite(vy) || std::abs(vx) > 100 || std::abs(vy) > 100)
        return false;
    *x = vx;
    *y = vy;
    return true;
}

LaidOutDocument calibrationPage(const PrintTemplate *tpl, const QString &templateName)
{
    LaidOutDocument doc;
    doc.title = QStringLiteral("打印校准页");
    doc.suggestedName = templateName.isEmpty() ? doc.title : doc.title + QLatin1Char('-') + templateName;
    if (tpl) {
        const bool landscape = tpl->page.orientation == PageOrientation::Landscape;
        doc.landscape = landscape;
        // A landscape template swaps width and height. Without a template, the document's own page
        // size is used.
        doc.pageWidthMm = landscape ? tpl->page.heightMm : tpl->page.widthMm;
        doc.pageHeightMm = landscape ? tpl->page.widthMm : tpl->page.heightMm;
    }
    const double w = doc.pageWidthMm, h = doc.pageHeightMm;
    LaidOutPage page;
    const QString light = QStringLiteral("#c8c8c8"), dark = QStringLiteral("#808080");
    // Grid lines run every 5 mm. Those on whole centimetres are darker and thicker. The loop stops
    // before the edge itself.
    for (int x = 5; x < w; x += 5)
        page.items << lineItem(x, 0, 0, h, x % 10 == 0 ? 0.15 : 0.08, x % 10 == 0 ? dark : light);
    for (int y = 5; y < h; y += 5)
        page.items << lineItem(0, y, w, 0, y % 10 == 0 ? 0.15 : 0.08, y % 10 == 0 ? dark : light);
    // Millimetre figures along the top and the left edge, every 10 mm.
    for (int x = 10; x < w - 3; x += 10)
        page.items << textItem(x + 0.5, 0.5, 8, 3, QString::number(x), 5);
    for (int y = 10; y < h - 3; y += 10)
        page.items << textItem(0.5, y + 0.3, 8, 3, QString::number(y), 5);

    // Crosses 20 mm in from each corner and one in the middle, on whole millimetres.
    const double inset = 20;
    // Corners are floored to whole millimetres so that the labels read as whole numbers. For
    // example, a 210 × 297 sheet puts the crosses at x 20 or 190 and y 20 or 277, and the middle
    // cross at 105, 148.
    const QList<QPointF> crosses{{inset, inset},
                                 {std::floor(w - inset), inset},
                                 {inset, std::floor(h - inset)},
                                 {std::floor(w - inset), std::floor(h - inset)},
                                 {std::floor(w / 2), std::floor(h / 2)}};
    for (const QPointF &c : crosses) {
        // Each cross is two 12 mm strokes centred on its point.
        page.items << lineItem(c.x() - 6, c.y(), 12, 0, 0.3, QString()) << lineItem(c.x(), c.y() - 6, 0, 12, 0.3, QString());
        // Crosses more than 1 mm right of centre carry a right-aligned label to their left,
        // keeping it on the sheet. The floored middle cross keeps its label on the right.
        const bool right = c.x() > w / 2 + 1;
        const double lx = right ? c.x() - 31 : c.x() + 1;
        page.items << textItem(lx, c.y() + 0.8, 30, 4, QStringLiteral("X=%1 Y=%2").arg(c.x()).arg(c.y()), 7,
                               right ? HAlign::Right : HAlign::Left);
    }
    if (tpl)
        addTemplateBoxes(page, *tpl, h);

    const QString heading = templateName.isEmpty() ? QStringLiteral("打印校准页（%1×%2 毫米）").arg(number(w), number(h))
                                                   : QStringLiteral("打印校准页 %1（%2×%3 毫米）").arg(templateName, number(w), number(h));
    // The heading sits 12 mm above the top crosses, and its width leaves 8 mm clear beside each
    // corner cross.
    PageItem title = textItem(inset + 8, inset - 12, w - 2 * inset - 16, 5, heading, 10, HAlign::Center);
    title.font.bold = true;
    page.items << title;
    page.items << textItem(inset + 8, inset + 6, w - 2 * inset - 16, 9,
                           QStringLiteral("用尺子量出每个十字中心到纸张左边、上边的距离。偏移 = 标注值 − 量得值（向右、向下为正），"
                                          "在“打印校准”中按打印机填入后再打印本页核对。"),
                           7, HAlign::Center);
    // The last item is the instruction text just appended, which needs wrapping to fit its 9 mm
    // height.
    page.items.last().wrap = true;
    doc.pages << page;
    return doc;
}

} // namespace velmora::reports
