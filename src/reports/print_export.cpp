/*
 * Writes a laid-out print to three kinds of file without drawing anything. HTML places each text
 * as an absolutely positioned box in millimetres and gathers each page's lines and boxes into one
 * SVG layer. Plain text puts texts on a grid of 10 columns and 6 lines per inch, using TextColumns
 * to move column edges so that figures never run into their neighbours. The spreadsheet builds
 * columns from the distinct left edges of texts and rows from their vertical centres, then hands
 * the grid to writeGridXlsx. Every format is written through the local writeFile.
 */
#include "reports/print_export.h"

#include "app/text_format.h"
#include "reports/grid_export.h"

#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace velmora::reports {

namespace {

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed open, a
// short write or a failed commit leaves the old file as it was; error then receives the path and
// Qt's reason.
bool writeFile(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit())
        return true;
    if (error)
        *error = QStringLiteral("不能写入文件 %1：%2").arg(path, f.errorString());
    return false;
}

// Two decimals plus the unit, e.g. 12.5 gives "12.50mm".
QString mm(double v)
{
    return QString::number(v, 'f', 2) + QStringLiteral("mm");
}

QString border(const PageItem &i, int side, const char *name)
{
    if (!(i.frame & side))
        return {};
    return QStringLiteral("border-%1:%2 solid #000;").arg(QLatin1String(name), mm(std::max(i.lineWidth, 0.1)));
}

// Counts per UTF-16 unit: any unit from 0x2E80 up, where the CJK ranges begin, takes two text
// columns and everything below takes one.
int cellWidth(QChar c)
{
    return c.unicode() >= 0x2E80 ? 2 : 1;
}

int textWidth(const QString &s)
{
    int w = 0;
    for (QChar c : s)
        w += cellWidth(c);
    return w;
}

} // namespace

// The page size feeds both the .page box and @page, so printing from a browser uses paper of the
// same size. Texts become flex boxes whose justify-content follows the horizontal alignment and
// whose align-items follows the vertical one.
bool writePrintHtml(const LaidOutDocument &doc, const QString &path, QString *error)
{
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>%1</title>\n<style>\n"
                           "body{background:#888;margin:0;padding:8mm 0;font-family:'Noto Serif CJK SC','宋体',serif}\n"
                           ".page{position:relative;background:#fff;margin:0 auto 8mm auto;overflow:hidden;width:%2;height:%3}\n"
                           ".t{position:absolute;box-sizing:border-box;overflow:hidden;display:flex;padding:0 0.6mm}\n"
                           "@media print{body{background:none;padding:0}.page{margin:0;page-break-after:always}}\n"
                           "@page{size:%2 %3;margin:0}\n</style></head><body>\n")
                .arg(doc.title.toHtmlEscaped(), mm(doc.pageWidthMm), mm(doc.pageHeightMm));
    for (const LaidOutPage &page : doc.pages) {
        html += QStringLiteral("<div class=\"page\">\n");
        QString lines;
        for (const PageItem &i : page.items) {
            switch (i.kind) {
            case ElementKind::Text: {
                // In a flex row, justify-content is the horizontal axis; text-align is also set
                // below so that wrapped lines keep the same alignment.
                const QString justify = i.align == HAlign::Center  ? QStringLiteral("center")
                                        : i.align == HAlign::Right ? QStringLiteral("flex-end")
                                                                   : QStringLiteral("flex-start");
                const QString items = i.valign == VAlign::Top      ? QStringLiteral("flex-start")
                                      : i.valign == VAlign::Bottom ? QStringLiteral("flex-end")
                                                                   : QStringLiteral("center");
                // The placeholders are filled over four arg calls: %1–%5 geometry and font size,
                // %6–%11 weight, colour, both alignments, text-align and white-space (pre when
                // wrap is off), %12–%15 the four borders, %16 the escaped text.
                html +=
                    QStringLiteral(
                        "<div class=\"t\" style=\"left:%1;top:%2;width:%3;height:%4;font-size:%5pt;%6%7justify-content:%8;align-items:%9;"
                        "text-align:%10;white-space:%11;%12%13%14%15\">%16</div>\n")
                        .arg(mm(i.x), mm(i.y), mm(i.w), mm(i.h), QString::number(i.font.size))
                        .arg(i.font.bold ? QStringLiteral("font-weight:bold;") : QString(),
                             i.color.isEmpty() ? QString() : QStringLiteral("color:%1;").arg(i.color), justify, items,
                             i.align == HAlign::Center  ? QStringLiteral("center")
                             : i.align == HAlign::Right ? QStringLiteral("right")
                                                        : QStringLiteral("left"),
                             i.wrap ? QStringLiteral("normal") : QStringLiteral("pre"))
                        .arg(border(i, FrameLeft, "left"), border(i, FrameTop, "top"), border(i, FrameRight, "right"),
                             border(i, FrameBottom, "bottom"))
                        .arg(i.text.toHtmlEscaped());
                break;
            }
            // A line runs from (x,y) to (x+w,y+h), so w and h are signed offsets. The numbers
            // carry no unit because the SVG viewBox below is the page in millimetres.
            case ElementKind::Line:
                lines += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\"/>")
                             .arg(i.x)
                             .arg(i.y)
                             .arg(i.x + i.w)
                             .arg(i.y + i.h)
                             .arg(i.color.isEmpty() ? QStringLiteral("#000") : i.color)
                             .arg(std::max(i.lineWidth, 0.1));
                break;
            case ElementKind::Box:
                lines +=
                    QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"none\" stroke=\"%5\" stroke-width=\"%6\"/>")
                        .arg(i.x)
                        .arg(i.y)
                        .arg(i.w)
                        .arg(i.h)
                        .arg(i.color.isEmpty() ? QStringLiteral("#000") : i.color)
                        .arg(std::max(i.lineWidth, 0.1));
                break;
            case ElementKind::Image:
                html += QStringLiteral("<img src=\"file://%1\" style=\"position:absolute;left:%2;top:%3;max-width:%4;max-height:%5\">\n")
                            .arg(i.text.toHtmlEscaped(), mm(i.x), mm(i.y), mm(i.w), mm(i.h));
                break;
            case ElementKind::Barcode:
                // The code itself: a page of HTML has no barcode library.
                html += QStringLiteral("<div class=\"t\" style=\"left:%1;top:%2;width:%3;height:%4;font-family:monospace;"
                                       "justify-content:center;align-items:center\">%5</div>\n")
                            .arg(mm(i.x), mm(i.y), mm(i.w), mm(i.h), i.text.toHtmlEscaped());
                break;
            case ElementKind::Columns: break;
            }
        }
        // Only pages that have lines or boxes get the SVG overlay, laid over the whole page from
        // its top left corner.
        if (!lines.isEmpty())
            html +=
                QStringLiteral("<svg style=\"position:absolute;left:0;top:0\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %3 %4\">%5</svg>\n")
                    .arg(mm(doc.pageWidthMm), mm(doc.pageHeightMm))
                    .arg(doc.pageWidthMm)
                    .arg(doc.pageHeightMm)
                    .arg(lines);
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body></html>\n");
    return writeFile(path, html.toUtf8(), error);
}

namespace {

// Where the text file's columns go. A figure wider than its cell would run into its neighbour (a
// right-aligned amount against the next column's text, "1234567.89东方商场"): every cell keeps one
// column of space at its right, and a cell whose text needs more pushes its right edge, and with it
// every edge after it on every line, to the right. The edges are those of all the texts of the
// document, so the columns of every page stay one under the other.
class TextColumns
{
public:
    // Every edge first maps to itself. A cell with room (right > left) needs its text width plus
    // one spare column between its edges; a zero-width cell adds edges but no need.
    void addCell(int left, int right, int width)
    {
        m_edges.insert(left, left);
        m_edges.insert(right, right);
        if (right > left)
            m_needs.insert(right, qMakePair(left, width + 1));
    }

    // Walks the edges in ascending order. Each edge keeps its distance from the previous edge as
    // already shifted, then moves further right if a cell ending there needs more room from its
    // left edge, which has already been placed. Example: edges 0, 5 and 12, with a cell 0→5 whose
    // text is 8 wide. Edge 0 stays at 0, edge 5 goes to max(5, 0+9) = 9, and edge 12 goes to 9+7 =
    // 16.
    void widen()
    {
        int previousEdge = 0, previousAt = 0;
        bool first = true;
        for (auto it = m_edges.begin(); it != m_edges.end(); ++it) {
            int at = first ? it.key() : previousAt + (it.key() - previousEdge);
            for (const QPair<int, int> &need : m_needs.values(it.key()))
                at = std::max(at, m_edges.value(need.first) + need.second);
            it.value() = at;
            previousEdge = it.key();
            previousAt = at;
            first = false;
        }
    }

    // Where a column of the page's grid goes in the file.
    int at(int column) const
    {
        // A column keeps its offset from the nearest edge at or left of it, and columns before the
        // first edge stay unchanged. With the example above, column 7 maps to 9+2 = 11.
        auto it = m_edges.upperBound(column);
        if (it == m_edges.cbegin())
            return column;
        --it;
        return it.value() + (column - it.key());
    }

private:
    QMap<int, int> m_edges;                  // edge on the page → column in the file
    QMultiMap<int, QPair<int, int>> m_needs; // right edge → (left edge, the columns the cell needs)
};

} // namespace

// ColumnMm is 2.54 mm and LineMm about 4.23 mm; the page gets as many rows as lines start on it,
// rounded up.
bool writePrintText(const LaidOutDocument &doc, const QString &path, QString *error)
{
    constexpr double ColumnMm = 25.4 / 10;
    constexpr double LineMm = 25.4 / 6;
    const int rows = int(std::ceil(doc.pageHeightMm / LineMm));
    struct Cell
    {
        int row;
        int left;
        int right;
        QString text;
        int width;
        HAlign align;
    };
    // Text is simplified, so newlines and runs of whitespace become single spaces. The row is the
    // line holding the item's vertical centre, truncated. Both edges are rounded to the nearest
    // column, and right never falls below left. Example: x = 25.4, w = 50.8 gives left 10 and
    // right 30.
    auto cellOf = [&](const PageItem &i) {
        const QString text = i.text.simplified();
        const int left = int(std::lround(i.x / ColumnMm));
        return Cell{
            int((i.y + i.h / 2) / LineMm), left, std::max(left, int(std::lround((i.x + i.w) / ColumnMm))), text, textWidth(text), i.align};
    };
    // First pass over every page, so that one set of shifted edges serves all pages and their
    // columns line up.
    TextColumns columns;
    for (const LaidOutPage &page : doc.pages) {
        for (const PageItem &i : page.items) {
            if (i.kind == ElementKind::Text && !i.text.trimmed().isEmpty()) {
                const Cell c = cellOf(i);
                columns.addCell(c.left, c.right, c.width);
            }
        }
    }
    columns.widen();

    QString out;
    for (int p = 0; p < doc.pages.size(); ++p) {
        // Each cell holds a character; the right half of a wide character holds a null. `isText` marks
        // the cells of texts, which rules keep a space away from.
        QList<QList<QChar>> grid(rows);
        QList<QList<bool>> isText(rows);
        // Grows a row with spaces on demand, keeping grid and isText the same length.
        auto cell = [&](int row, int col) -> QChar & {
            while (grid[row].size() <= col) {
                grid[row].append(QLatin1Char(' '));
                isText[row].append(false);
            }
            return grid[row][col];
        };
        auto textAt = [&](int row, int col) { return col >= 0 && col < isText[row].size() && isText[row][col]; };
        QList<QList<QPair<int, QString>>> lineTexts(rows); // per row: start column, text
        for (const PageItem &i : doc.pages.at(p).items) {
            if (i.kind != ElementKind::Text || i.text.trimmed().isEmpty())
                continue;
            const Cell c = cellOf(i);
            // Texts whose centre lies above the page or below its last line are dropped.
            if (c.row < 0 || c.row >= rows)
                continue;
            const int left = columns.at(c.left);
            // With room, the text ends one column before the shifted right edge, which leaves that
            // column blank. Without room, the text simply runs its own width. max below keeps a
            // text from starting left of its cell.
            const int right = c.right > c.left ? columns.at(c.right) - 1 : left + c.width; // one column of space
            const int col = c.align == HAlign::Right    ? right - c.width
                            : c.align == HAlign::Center ? left + (right - left - c.width) / 2
                                                        : left;
            lineTexts[c.row].append(qMakePair(std::max(col, left), c.text));
        }
        for (int row = 0; row < rows; ++row) {
            QList<QPair<int, QString>> &texts = lineTexts[row];
            std::stable_sort(texts.begin(), texts.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            // Texts that overlap on the page (not side by side in cells) still never touch in the file.
            int end = -2;
            for (const auto &t : std::as_const(texts)) {
                int col = std::max(t.first, end + 1);
                for (QChar ch : t.second) {
                    cell(row, col) = ch;
                    isText[row][col] = true;
                    // The second half of a wide character holds a null, which the line builder
                    // skips; both halves count as text.
                    if (cellWidth(ch) == 2) {
                        cell(row, col + 1) = QChar();
                        isText[row][col + 1] = true;
                    }
                    col += cellWidth(ch);
                }
                end = col;
            }
        }
        // Only horizontal lines (h under 0.01 mm) are drawn, rounded to the nearest row and
        // clamped onto the page. A dash goes only on a blank cell with no text in it or beside it,
        // so rules stay one space away from texts.
        for (const PageItem &i : doc.pages.at(p).items) {
            if (i.kind != ElementKind::Line || std::abs(i.h) >= 0.01)
                continue;
            const int row = std::clamp(int(std::lround(i.y / LineMm)), 0, rows - 1);
            const int from = columns.at(int(std::lround(i.x / ColumnMm)));
            const int to = columns.at(int(std::lround((i.x + i.w) / ColumnMm)));
            for (int c = from; c < to; ++c) {
                if (!textAt(row, c - 1) && !textAt(row, c) && !textAt(row, c + 1) && cell(row, c) == QLatin1Char(' '))
                    cell(row, c) = QLatin1Char('-');
            }
        }
        // Nulls are dropped, trailing spaces cut and blank rows emptied, and empty lines at the
        // end are removed. Lines end in CRLF, and a form feed goes between pages but not after the
        // last one.
        QStringList lines;
        for (const QList<QChar> &r : grid) {
            QString line;
            for (QChar c : r) {
                if (!c.isNull())
                    line += c;
            }
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            lines << (line.trimmed().isEmpty() ? QString() : line);
        }
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        out += lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        if (p + 1 < doc.pages.size())
            out += QLatin1Char('\f');
    }
    return writeFile(path, out.toUtf8(), error);
}

// Edges are rounded to whole millimetres and sorted, so a text's column is the index of its own
// edge; texts on different pages with the same edge share a column.
bool writePrintXlsx(const LaidOutDocument &doc, const QString &path, QString *error)
{
    // Columns: the left edges of the texts of all pages (to the millimetre); rows: their tops.
    QSet<int> edges;
    for (const LaidOutPage &page : doc.pages) {
        for (const PageItem &i : page.items) {
            if (i.kind == ElementKind::Text && !i.text.trimmed().isEmpty())
                edges << int(std::lround(i.x));
        }
    }
    QList<int> columnEdges(edges.cbegin(), edges.cend());
    std::sort(columnEdges.begin(), columnEdges.end());
    QList<QList<QString>> cells;
    for (const LaidOutPage &page : doc.pages) {
        QMap<int, QMap<int, QString>> rows; // top (tenths of mm) → column → text
        for (const PageItem &i : page.items) {
            if (i.kind != ElementKind::Text || i.text.trimmed().isEmpty())
                continue;
            const int column = int(columnEdges.indexOf(int(std::lround(i.x))));
            // Rows are keyed by the vertical centre in half millimetres. Texts that share both row
            // and column are joined with one space, in item order.
            QString &cell = rows[int(std::lround((i.y + i.h / 2) * 2))][column];
            cell = cell.isEmpty() ? i.text.trimmed() : cell + QLatin1Char(' ') + i.text.trimmed();
        }
        for (auto r = rows.cbegin(); r != rows.cend(); ++r) {
            QList<QString> line(columnEdges.size());
            for (auto c = r.value().cbegin(); c != r.value().cend(); ++c)
                line[c.key()] = c.value();
            cells << line;
        }
        // A blank row follows each page to separate it from the next; the blank row after the last
        // page is removed just below.
        cells << QList<QString>(columnEdges.size());
    }
    if (!cells.isEmpty())
        cells.removeLast();

    GridExport g;
    g.title = doc.title;
    for (int c = 0; c < columnEdges.size(); ++c) {
        // Column width in pixels at 96 per inch, from the gap to the next edge (the last column
        // runs to the page width), and never below 40. Example: edges at 10 and 35 mm give 25 × 96
        // / 25.4 ≈ 94.
        const int next = c + 1 < columnEdges.size() ? columnEdges.at(c + 1) : int(doc.pageWidthMm);
        g.columns << GridExportColumn{QString(), std::max(40, int((next - columnEdges.at(c)) * 96 / 25.4))};
    }
    g.rowCount = int(cells.size());
    g.textFiguresAsNumbers = true;
    // value() returns an empty string for a column past a row's end, and empty cells go out as a
    // null QVariant.
    g.cell = [&cells](int row, int column) -> QVariant {
        const QString t = cells.at(row).value(column);
        return t.isEmpty() ? QVariant() : QVariant(t);
    };
    return writeGridXlsx(path, g, error);
}

} // namespace velmora::reports
