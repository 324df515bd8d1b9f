/*
 * Lays a print template out over a report's rows and produces pages of positioned items, plus
 * warnings for what could not be printed. layoutPrint runs one Layouter, which first checks the
 * template's fields against the data and fixes the page size and orientation. It reads the
 * background and compiles each text, barcode, column set and image once. It then paginates the
 * bands into Placements while charging their cost against the print limits. Only when the page
 * count is known does it emit each placement, setting a Context to that placement's row and page
 * so that expressions, Page and Pages included, evaluate per band instance.
 */
#include "reports/print_layout.h"

#include "app/text_format.h"
#include "reports/print_expression.h"
#include "reports/print_image.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace velmora::reports {

// Matches column titles without regard to case and returns the first match, or -1.
int PrintData::fieldIndex(const QString &name) const
{
    for (int c = 0; c < rows.columnCount(); ++c) {
        if (rows.column(c).title.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

bool PrintData::hasField(const QString &name) const
{
    // Constants are looked up by their upper-case name, the same form Context::field uses.
    return fieldIndex(name) >= 0 || constants.contains(name.toUpper());
}

namespace {

// Millimetres per typographic point (1/72 inch), about 0.353.
constexpr double PointMm = 25.4 / 72;

// Whether a code can be drawn in the element's symbology (the kind it is drawn as in *kind); the reason
// when it cannot. EAN codes must carry their check digit: a label whose code scans as another goods, or
// not at all, is worse than none.
QString barcodeProblemFor(const QString &symbology, const QString &code, BarcodeKind *kind)
{
    // QR accepts any text up to 1000 UTF-8 bytes, and Code 128 only printable ASCII from 0x20 to
    // 0x7e. Other symbologies take the kind barcodeKindOf detects, and ean13 and ean8 also require
    // that kind.
    if (symbology == QLatin1String("qr")) {
        *kind = BarcodeKind::Qr;
        return code.toUtf8().size() > 1000 ? QStringLiteral("二维码内容太长") : QString();
    }
    if (symbology == QLatin1String("code128")) {
        *kind = BarcodeKind::Code128;
        for (QChar c : code) {
            if (c.unicode() < 0x20 || c.unicode() > 0x7e)
                return QStringLiteral("条码“%1”含有 Code 128 不能表示的字符").arg(code);
        }
        return QString();
    }
    const QString problem = barcodeProblem(code);
    *kind = barcodeKindOf(code);
    if (symbology == QLatin1String("ean13") && *kind != BarcodeKind::Ean13)
        return QStringLiteral("条码“%1”不是 13 位的 EAN-13 码").arg(code);
    if (symbology == QLatin1String("ean8") && *kind != BarcodeKind::Ean8)
        return QStringLiteral("条码“%1”不是 8 位的 EAN-8 码").arg(code);
    return problem;
}

// The evaluation context of one band instance.
class Context : public ExpressionContext
{
public:
    // Layouter::run sets row, pageNumber and pageCount before each band is emitted; row is -1 for
    // bands outside the data rows.
    Context(const PrintData &data, const QString &file) : m_data(data), m_file(file) {}

    int row = -1;
    int pageNumber = 1;
    int pageCount = 1;

    QVariant field(const QString &dataSet, const QString &name) const override
    {
        // dataSet is not consulted, since checkTemplateFields has already refused any data set but
        // the print's. A name without a column falls back to the constants and yields an invalid
        // value, which prints empty, when it is absent there too.
        const int c = m_data.fieldIndex(name);
        if (c < 0)
            return m_data.constants.value(name.toUpper());
        if (row < 0 || row >= m_data.rows.rowCount()) {
            // Outside the rows (page header, footer): the first row, as header values of a bill repeat
            // on every line; nothing when there is no row at all.
            if (m_data.rows.rowCount() == 0)
                return {};
            return m_data.rows.value(0, c);
        }
        Q_UNUSED(dataSet)
        return m_data.rows.value(row, c);
    }
    double sum(const QString &, const QString &name) const override
    {
        const int c = m_data.fieldIndex(name);
        if (c < 0)
            return 0;
        // Figure columns use the report's own footer sum. Other columns parse each row's text and
        // skip what does not parse.
        if (m_data.rows.column(c).isFigure())
            return m_data.rows.footerSum(c);
        double total = 0;
        for (int r = 0; r < m_data.rows.rowCount(); ++r) {
            bool ok = false;
            const double v = parseNumber(m_data.rows.text(r, c), &ok);
            if (ok)
                total += v;
        }
        return total;
    }
    int rowCount() const override { return m_data.rows.rowCount(); }
    // A row of -1 gives 0, the value given for positions outside the rows.
    int line() const override { return row + 1; }
    int page() const override { return pageNumber; }
    int pages() const override { return pageCount; }
    QString reportInfo() const override { return m_data.reportInfo; }
    QString title() const override { return m_data.title; }

private:
    const PrintData &m_data;
    QString m_file;
};

// Display width of a text in units of half a character cell (a Chinese character takes two).
int textUnits(const QString &s)
{
    // Code points from U+2E80 upward count as two units.
    int units = 0;
    for (const QChar c : s)
        units += c.unicode() >= 0x2E80 ? 2 : 1;
    return units;
}

// The columns a <columns> element draws: the chosen fields with their widths fitted to the space.
struct ColumnCell
{
    // Column index in data.rows.
    int field = -1;
    QString title;
    // x and w are in millimetres; after fit, x is measured from the left margin.
    double x = 0;
    double w = 0;
    // Figure columns print right-aligned.
    bool numeric = false;
};

class ColumnSet
{
public:
    // An empty field list takes every visible column. Named fields must exist as columns,
    // otherwise a TemplateError is thrown.
    ColumnSet(const PrintData &data, const PrintElement &e, double fontSize, const QString &file)
    {
        const ReportResult &r = data.rows;
        QList<int> fields;
        if (e.fields.isEmpty()) {
            for (int c = 0; c < r.columnCount(); ++c) {
                if (!r.isHidden(c))
                    fields << c;
            }
        } else {
            for (const QString &name : e.fields.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const int c = data.fieldIndex(name.trimmed());
                if (c < 0)
                    throw TemplateError(file, e.source.line, QStringLiteral("不认识的字段 %1").arg(name.trimmed()));
                fields << c;
            }
        }
        // One unit is half the font size in millimetres: 10 pt gives about 1.76 mm.
        const double unitMm = fontSize * PointMm / 2;
        // Widths are measured on at most the first 500 rows, plus the title (at least 4 units) and
        // the footer.
        const int sample = std::min(r.rowCount(), 500);
        for (int c : fields) {
            ColumnCell cell;
            cell.field = c;
            cell.title = r.column(c).title;
            cell.numeric = r.column(c).isFigure();
            int units = std::max(textUnits(cell.title), 4);
            for (int row = 0; row < sample; ++row)
                units = std::max(units, textUnits(r.text(row, c)));
            if (r.hasFooter())
                units = std::max(units, textUnits(r.footerText(c)));
            // For example, 8 units at 10 pt give 8 × 1.76 + 2.5 ≈ 16.6 mm. No column exceeds 80 mm
            // before fitting.
            cell.w = std::min(units * unitMm + 2.5, 80.0);
            m_cells << cell;
            m_natural += cell.w;
        }
    }

    double naturalWidth() const { return m_natural; }

    // Stretches or shrinks the columns to fill `width` from `x`.
    void fit(double x, double width)
    {
        // Each width is scaled and rounded to 0.1 mm, and the last column then takes whatever
        // remains, so the columns end exactly at x + width. With a natural width of 100 and a
        // width of 150, each column grows by half.
        const double scale = m_natural > 0 ? width / m_natural : 1;
        double at = x;
        for (ColumnCell &c : m_cells) {
            c.w = std::round(c.w * scale * 10) / 10;
            c.x = at;
            at += c.w;
        }
        if (!m_cells.isEmpty())
            m_cells.last().w = std::max(0.0, x + width - m_cells.last().x);
    }
    const QList<ColumnCell> &cells() const { return m_cells; }

private:
    QList<ColumnCell> m_cells;
    double m_natural = 0;
};

struct Placement
{
    const PrintBand *band;
    // Page index, counted from 0.
    int page;
    // Top of the band in millimetres from the sheet's top edge.
    double y;
    // The data row the band shows, or -1 for bands outside the rows.
    int row;
};

class Layouter
{
public:
    Layouter(const PrintTemplate &tpl, const PrintData &data, const QString &file, const QString &imageFolder)
        : m_tpl(tpl), m_data(data), m_file(file), m_imageFolder(imageFolder)
    {}

    // The order matters. compileAll fits columns to the m_contentWidth that pageSize sets, and
    // paginate charges the costs compileAll computed. Emission needs m_pageCount from paginate, so
    // that Pages is right on every page.
    LaidOutDocument run()
    {
        checkTemplateFields(m_tpl, m_data, m_file);
        LaidOutDocument doc;
        doc.title = m_data.title;
        doc.suggestedName = m_data.suggestedName;
        pageSize(doc);
        placeBackground(doc);
        compileAll();
        paginate();
        doc.warnings << m_warnings;

        Context cx(m_data, m_file);
        cx.pageCount = m_pageCount;
        doc.pages.resize(m_pageCount);
        for (const Placement &p : m_placements) {
            cx.row = p.row;
            cx.pageNumber = p.page + 1;
            emitBand(doc.pages[p.page], *p.band, p.y, cx, doc.warnings);
        }
        // A fault repeated on every row is reported once.
        doc.warnings.removeDuplicates();
        return doc;
    }

private:
    [[noreturn]] void fail(int line, const QString &reason) const { throw TemplateError(m_file, line, reason); }

    void pageSize(LaidOutDocument &doc)
    {
        const PageSetup &p = m_tpl.page;
        bool landscape = p.orientation == PageOrientation::Landscape;
        // Auto measures Columns cell elements at their natural width against the portrait content
        // width. Landscape swaps the sheet's width and height, while each margin keeps its side.
        if (p.orientation == PageOrientation::Auto) {
            // Landscape when the columns of the detail do not fit the portrait width at their natural size.
            const double portraitWidth = p.widthMm - p.leftMm - p.rightMm;
            for (const PrintBand &b : m_tpl.bands) {
                for (const PrintElement &e : b.elements) {
                    if (e.kind == ElementKind::Columns && e.part == ColumnsPart::Cell) {
                        landscape = ColumnSet(m_data, e, fontOf(e).size, m_file).naturalWidth() > portraitWidth;
                        break;
                    }
                }
            }
        }
        doc.landscape = landscape;
        doc.pageWidthMm = landscape ? p.heightMm : p.widthMm;
        doc.pageHeightMm = landscape ? p.widthMm : p.heightMm;
        m_pageWidth = doc.pageWidthMm;
        m_pageHeight = doc.pageHeightMm;
        m_contentWidth = m_pageWidth - p.leftMm - p.rightMm;
        // Margins that leave no width or height for content make the template unusable.
        if (m_contentWidth <= 0 || m_pageHeight - p.topMm - p.bottomMm <= 0)
            fail(0, QStringLiteral("页边距比纸张还大"));
    }

    void placeBackground(LaidOutDocument &doc) const
    {
        const PrintBackground &b = m_tpl.background;
        if (b.file.isEmpty())
            return;
        QString reason;
        const PrintImage image = readPrintImage(imagePath(b.file), &reason);
        // An unusable background only adds a warning, and the print goes on without it.
        if (image.isNull()) {
            doc.warnings << QStringLiteral("模板 %1：底图不能使用：%2").arg(m_file, reason);
            return;
        }
        // Without a width the scan covers the sheet's width, as a scanned form usually does.
        doc.background = PageBackground{image.path, image.data, b.x, b.y, b.w > 0 ? b.w : doc.pageWidthMm, b.h, b.opacity, b.preview};
    }

    QString imagePath(const QString &file) const
    {
        // Relative names resolve against the image folder when there is one.
        return QDir::isAbsolutePath(file) || m_imageFolder.isEmpty() ? file : QDir(m_imageFolder).filePath(file);
    }

    PrintFont fontOf(const PrintElement &e) const
    {
        // Family and size fall back to the template's, and the size finally to 10. Bold is on when
        // either the element or the template asks for it, so an element cannot switch off the
        // template's bold.
        PrintFont f = e.font;
        if (f.family.isEmpty())
            f.family = m_tpl.font.family;
        if (f.size <= 0)
            f.size = m_tpl.font.size > 0 ? m_tpl.font.size : 10;
        if (!e.font.bold && m_tpl.font.bold)
            f.bold = true;
        return f;
    }

    // Results are keyed by element address, so m_tpl must not change while the layouter is in use.
    void compileAll()
    {
        for (const PrintBand &b : m_tpl.bands) {
            for (const PrintElement &e : b.elements) {
                if (e.kind == ElementKind::Text || e.kind == ElementKind::Barcode) {
                    try {
                        m_compiled.insert(&e, std::make_shared<CompiledText>(compileText(e.text)));
                    } catch (const ExpressionError &err) {
                        fail(e.source.line, err.message());
                    }
                } else if (e.kind == ElementKind::Columns) {
                    // A Columns element without a width spans from its x to the right margin.
                    auto set = std::make_shared<ColumnSet>(m_data, e, fontOf(e).size, m_file);
                    const double width = e.w > 0 ? e.w : m_contentWidth - e.x;
                    set->fit(e.x, width);
                    m_columns.insert(&e, set);
                } else if (e.kind == ElementKind::Image) {
                    // Read once here, whatever the number of rows and pages that show it.
                    QString reason;
                    PrintImage image = readPrintImage(imagePath(e.text), &reason);
                    // A null image is stored as well, and emitBand skips it.
                    if (image.isNull())
                        m_warnings << QStringLiteral("模板 %1 第 %2 行：%3，其余内容照常打印").arg(m_file).arg(e.source.line).arg(reason);
                    m_images.insert(&e, image);
                }
            }
        }
        // A band costs one item per element, one per cell for a column set, plus the pixels of its
        // images.
        for (const PrintBand &b : m_tpl.bands) {
            BandCost cost;
            for (const PrintElement &e : b.elements) {
                if (e.kind == ElementKind::Columns)
                    cost.items += m_columns.value(&e)->cells().size();
                else
                    cost.items += 1;
                if (e.kind == ElementKind::Image)
                    cost.pixels += qint64(m_images.value(&e).width) * m_images.value(&e).height;
            }
            m_costs.insert(&b, cost);
        }
    }

    // Counts what a placed band will cost and refuses the print as soon as it is more than a print may
    // hold, before the items are made.
    void charge(const PrintBand *b)
    {
        const BandCost cost = m_costs.value(b);
        // Each placement counts at least one item, even for a band with no elements.
        m_items += std::max<qint64>(1, cost.items);
        m_pixels += cost.pixels;
        if (m_items > MaxPrintItems)
            fail(b->source.line,
                 QStringLiteral("打印内容太多（超过 %1 个打印元素），不能打印：请缩小查询范围，或检查模板的带区高度和元素个数")
                     .arg(MaxPrintItems));
        if (m_pixels > MaxPrintImagePixels)
            fail(b->source.line, QStringLiteral("打印的图片太多太大（合计超过 %1 万像素），不能打印").arg(MaxPrintImagePixels / 10000));
    }

    // Builds m_placements in page order. limit is the lowest y a band may reach, just above the
    // page footer. usable is the height left on a fresh page below the page header and any
    // repeating header.
    void paginate()
    {
        const PageSetup &p = m_tpl.page;
        const PrintBand *pageHeader = m_tpl.band(BandKind::PageHeader);
        const PrintBand *header = m_tpl.band(BandKind::Header);
        const PrintBand *detail = m_tpl.band(BandKind::Detail);
        const PrintBand *child = m_tpl.band(BandKind::Child);
        const PrintBand *footer = m_tpl.band(BandKind::Footer);
        const PrintBand *pageFooter = m_tpl.band(BandKind::PageFooter);
        const double top = p.topMm;
        const double limit = m_pageHeight - p.bottomMm - (pageFooter ? pageFooter->heightMm : 0);
        const double usable = limit - top - (pageHeader ? pageHeader->heightMm : 0) - (header && header->repeat ? header->heightMm : 0);
        // Refused up front because ensure starts at most one new page and then places the band, so
        // a taller band would run into the page footer.
        for (const PrintBand *b : {detail, child, footer}) {
            if (b && b->heightMm > usable + 1e-9)
                fail(b->source.line,
                     QStringLiteral("带区 %1 高 %2 毫米，页面只剩 %3 毫米")
                         .arg(bandKindName(b->kind), QString::number(b->heightMm), QString::number(std::max(0.0, usable), 'f', 1)));
        }
        if (header && !header->repeat && header->heightMm > usable + 1e-9)
            fail(header->source.line, QStringLiteral("表头带区比页面可用高度还高"));

        int page = -1;
        double y = 0;
        bool headerDone = false;
        // Charges before recording, so an oversized print stops before its items are made.
        auto place = [&](const PrintBand *b, int row) {
            charge(b);
            m_placements << Placement{b, page, y, row};
            y += b->heightMm;
        };
        auto startPage = [&] {
            ++page;
            if (page >= MaxPrintPages)
                fail(0, QStringLiteral("打印超过 %1 页，不能打印：请缩小查询范围，或检查模板的带区高度").arg(MaxPrintPages));
            y = top;
            if (pageHeader)
                place(pageHeader, -1);
            // A repeating header goes on every page; any other header goes only on the first.
            if (header && (header->repeat || !headerDone)) {
                place(header, -1);
                headerDone = true;
            }
        };
        auto endPage = [&] {
            if (pageFooter) {
                charge(pageFooter);
                // Page footers sit at limit, the same position on every page, and do not move y.
                m_placements << Placement{pageFooter, page, limit, -1};
            }
        };
        auto ensure = [&](double height) {
            // The 1e-9 allows for rounding in summed millimetre heights.
            if (y + height > limit + 1e-9) {
                endPage();
                startPage();
            }
        };

        const int rows = m_data.rows.rowCount();
        const int perPage = detail ? detail->rowsPerPage : 0;
        int onPage = 0;
        // The fill rule: ruled empty lines while more than the reserve is left above the page footer,
        // and, on a form of a fixed number of rows, no more lines than the form has.
        auto fillPage = [&] {
            if (!child || !child->fill || child->heightMm <= 0)
                return;
            // Starts from the rows already on the page, so a form of 10 rows that holds 7 gets at
            // most 3 empty lines.
            int lines = onPage;
            while (limit - y > child->reserveMm + 1e-9 && y + child->heightMm <= limit + 1e-9 && (perPage <= 0 || lines < perPage)) {
                place(child, -1);
                ++lines;
            }
        };

        // The first page is started even when there are no rows, so a print always has at least
        // one page.
        startPage();
        if (detail) {
            for (int r = 0; r < rows; ++r) {
                // A form with a fixed number of rows starts a new page once it is full, even when
                // space is left.
                if (perPage > 0 && onPage == perPage) {
                    // The form is full: its empty lines, then the rest on the next form.
                    fillPage();
                    endPage();
                    startPage();
                    onPage = 0;
                }
                const int before = page;
                ensure(detail->heightMm);
                // ensure may have started a new page, in which case this row is the first on it.
                if (page != before)
                    onPage = 0;
                place(detail, r);
                ++onPage;
                // A child without fill follows each row with the same row number; ensure may move
                // it to the next page, away from its detail.
                if (child && !child->fill) {
                    ensure(child->heightMm);
                    place(child, r);
                }
            }
        }
        fillPage();
        if (footer) {
            ensure(footer->heightMm);
            place(footer, -1);
        }
        endPage();
        m_pageCount = page + 1;
    }

    // Copies the element's geometry and style into one PageItem, offset by the left margin and the
    // band's y, then fills it in by kind; a Columns element expands to one item per column.
    void emitBand(LaidOutPage &page, const PrintBand &band, double bandY, Context &cx, QStringList &warnings)
    {
        const double left = m_tpl.page.leftMm;
        for (const PrintElement &e : band.elements) {
            PageItem item;
            item.kind = e.kind;
            item.x = left + e.x;
            item.y = bandY + e.y;
            // A text or box without a width reaches the right margin, whatever the orientation.
            item.w = e.w <= 0 && (e.kind == ElementKind::Text || e.kind == ElementKind::Box) ? m_contentWidth - e.x : e.w;
            item.h = e.h;
            item.font = fontOf(e);
            item.color = e.color;
            item.align = e.align;
            item.valign = e.valign;
            item.wrap = e.wrap;
            item.frame = e.frame;
            item.lineWidth = e.lineWidth;
            item.printed = e.print;
            switch (e.kind) {
            case ElementKind::Text: {
                QStringList faults;
                try {
                    item.text = m_compiled.value(&e)->evaluate(cx, &faults);
                } catch (const UserError &err) {
                    fail(e.source.line, err.message());
                }
                for (const QString &fault : std::as_const(faults))
                    warnings << QStringLiteral("模板 %1 第 %2 行：%3").arg(m_file).arg(e.source.line).arg(fault);
                page.items << item;
                break;
            }
            case ElementKind::Line:
            case ElementKind::Box: page.items << item; break;
            case ElementKind::Image: {
                const PrintImage image = m_images.value(&e);
                if (image.isNull())
                    break; // warned when it was read
                item.text = image.path;
                item.imageData = image.data;
                page.items << item;
                break;
            }
            case ElementKind::Columns: emitColumns(page, e, item, cx); break;
            case ElementKind::Barcode: {
                QString code;
                try {
                    // No fault list is passed, so an arithmetic fault leaves that expression's
                    // part empty without a warning.
                    code = m_compiled.value(&e)->evaluate(cx).trimmed();
                } catch (const UserError &err) {
                    fail(e.source.line, err.message());
                }
                // A goods without a code prints its label without one.
                if (code.isEmpty())
                    break;
                // A code that fails the symbology's check is left out with a warning, and the rest
                // of the band still prints.
                const QString problem = barcodeProblemFor(e.symbology, code, &item.barcode);
                if (!problem.isEmpty()) {
                    warnings << QStringLiteral("模板 %1 第 %2 行：%3，没有印出").arg(m_file).arg(e.source.line).arg(problem);
                    break;
                }
                item.text = code;
                page.items << item;
                break;
            }
            }
        }
    }

    void emitColumns(LaidOutPage &page, const PrintElement &e, const PageItem &base, const Context &cx)
    {
        const ReportResult &r = m_data.rows;
        if (e.part == ColumnsPart::Footer && !r.hasFooter())
            return; // a report without sums prints no footer line
        const double left = m_tpl.page.leftMm;
        for (const ColumnCell &c : m_columns.value(&e)->cells()) {
            PageItem item = base;
            item.kind = ElementKind::Text;
            item.x = left + c.x;
            item.w = c.w;
            switch (e.part) {
            case ColumnsPart::Title:
                item.text = c.title;
                item.align = HAlign::Center;
                break;
            case ColumnsPart::Cell:
                // Bands outside the rows, fill lines among them, show empty cells.
                item.text = cx.row >= 0 && cx.row < r.rowCount() ? r.text(cx.row, c.field) : QString();
                // Figure columns are right-aligned whatever alignment the element asks for.
                item.align = c.numeric ? HAlign::Right : e.align;
                break;
            case ColumnsPart::Footer:
                item.text = r.hasFooter() ? r.footerText(c.field) : QString();
                item.align = c.numeric ? HAlign::Right : e.align;
                break;
            }
            page.items << item;
        }
    }

    const PrintTemplate &m_tpl;
    const PrintData &m_data;
    QString m_file;
    QString m_imageFolder;
    double m_pageWidth = 0, m_pageHeight = 0, m_contentWidth = 0;
    // Keyed by the addresses of elements in m_tpl.
    QHash<const PrintElement *, std::shared_ptr<CompiledText>> m_compiled;
    QHash<const PrintElement *, std::shared_ptr<ColumnSet>> m_columns;
    QList<Placement> m_placements;
    int m_pageCount = 0;
    struct BandCost
    {
        qint64 items = 0;
        qint64 pixels = 0;
    };
    QHash<const PrintBand *, BandCost> m_costs;
    QHash<const PrintElement *, PrintImage> m_images;
    qint64 m_items = 0;
    qint64 m_pixels = 0;
    // Image warnings from compileAll, added to the document after pagination.
    QStringList m_warnings;
};

} // namespace

// Runs before layout, so an unknown field or data set fails with the template line instead of
// printing blanks. A data set prefix must match the print's, ignoring case, and a field may be
// either a column or a constant.
void checkTemplateFields(const PrintTemplate &tpl, const PrintData &data, const QString &fileName)
{
    for (const PrintBand &b : tpl.bands) {
        for (const PrintElement &e : b.elements) {
            if (e.kind == ElementKind::Columns) {
                for (const QString &name : e.fields.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                    if (!data.hasField(name.trimmed()))
                        throw TemplateError(fileName, e.source.line, QStringLiteral("不认识的字段 %1").arg(name.trimmed()));
                }
                continue;
            }
            if (e.kind != ElementKind::Text && e.kind != ElementKind::Barcode)
                continue;
            QList<FieldReference> refs;
            try {
                refs = compileText(e.text).fields();
            } catch (const ExpressionError &err) {
                throw TemplateError(fileName, e.source.line, err.message());
            }
            for (const FieldReference &f : refs) {
                if (!f.dataSet.isEmpty() && f.dataSet.compare(data.dataSet, Qt::CaseInsensitive) != 0)
                    throw TemplateError(fileName, e.source.line,
                                        QStringLiteral("不认识的数据集 %1（这个打印的数据集是 %2）").arg(f.dataSet, data.dataSet));
                if (!data.hasField(f.name))
                    throw TemplateError(fileName, e.source.line, QStringLiteral("不认识的字段 %1").arg(f.name));
            }
        }
    }
}

// Returns a copy without the items whose element had print turned off; the document passed in
// stays unchanged.
LaidOutDocument printedItemsOnly(const LaidOutDocument &doc)
{
    LaidOutDocument out = doc;
    for (LaidOutPage &page : out.pages)
        page.items.removeIf([](const PageItem &i) { return !i.printed; });
    return out;
}

// Each call uses a new Layouter, so no layout state outlives the call.
LaidOutDocument layoutPrint(const PrintTemplate &tpl, const PrintData &data, const QString &fileName, const QString &imageFolder)
{
    return Layouter(tpl, data, fileName, imageFolder).run();
}

} // namespace velmora::reports
