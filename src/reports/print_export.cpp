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

bool writeFile(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit())
        return true;
    if (error)
        *error = QStringLiteral("不能写入文件 %1：%2").arg(path, f.errorString());
    return false;
}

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
                const QString justify = i.align == HAlign::Center  ? QStringLiteral("center")
                                        : i.align == HAlign::Right ? QStringLiteral("flex-end")
                                                                   : QStringLiteral("flex-start");
                const QString items = i.valign == VAlign::Top      ? QStringLiteral("flex-start")
                                      : i.valign == VAlign::Bottom ? QStringLiteral("flex-end")
                                                                   : QStringLiteral("center");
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
            case ElementKind::Columns: break;
            }
        }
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

bool writePrintText(const LaidOutDocument &doc, const QString &path, QString *error)
{
    constexpr double ColumnMm = 25.4 / 10;
    constexpr double LineMm = 25.4 / 6;
    const int columns = int(std::ceil(doc.pageWidthMm / ColumnMm));
    const int rows = int(std::ceil(doc.pageHeightMm / LineMm));
    QString out;
    for (int p = 0; p < doc.pages.size(); ++p) {
        // Each cell holds a character; the right half of a wide character holds a null.
        QList<QList<QChar>> grid(rows, QList<QChar>(columns, QLatin1Char(' ')));
        auto put = [&](int row, int col, const QString &text) {
            if (row < 0 || row >= rows)
                return;
            for (QChar c : text) {
                const int w = cellWidth(c);
                if (col < 0) {
                    col += w;
                    continue;
                }
                if (col + w > columns)
                    break;
                grid[row][col] = c;
                if (w == 2)
                    grid[row][col + 1] = QChar();
                col += w;
            }
        };
        auto rule = [&](double y, double x, double w) {
            const int row = std::clamp(int(std::lround(y / LineMm)), 0, rows - 1);
            for (int c = int(std::lround(x / ColumnMm)); c < std::min(columns, int(std::lround((x + w) / ColumnMm))); ++c) {
                if (grid[row][c] == QLatin1Char(' '))
                    grid[row][c] = QLatin1Char('-');
            }
        };
        for (const PageItem &i : doc.pages.at(p).items) {
            if (i.kind == ElementKind::Line && std::abs(i.h) < 0.01)
                rule(i.y, i.x, i.w);
            if (i.kind != ElementKind::Text || i.text.trimmed().isEmpty())
                continue;
            const QString text = i.text.simplified();
            const int row = int((i.y + i.h / 2) / LineMm);
            const int width = textWidth(text);
            const int left = int(std::lround(i.x / ColumnMm));
            const int right = int(std::lround((i.x + i.w) / ColumnMm));
            const int col = i.align == HAlign::Right ? right - width : i.align == HAlign::Center ? (left + right - width) / 2 : left;
            put(row, std::max(col, left), text);
        }
        QStringList lines;
        for (const QList<QChar> &r : grid) {
            QString line;
            for (QChar c : r) {
                if (!c.isNull())
                    line += c;
            }
            lines << (line.trimmed().isEmpty() ? QString() : line);
        }
        for (QString &l : lines) {
            while (l.endsWith(QLatin1Char(' ')))
                l.chop(1);
        }
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        out += lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        if (p + 1 < doc.pages.size())
            out += QLatin1Char('\f');
    }
    return writeFile(path, out.toUtf8(), error);
}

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
            QString &cell = rows[int(std::lround((i.y + i.h / 2) * 2))][column];
            cell = cell.isEmpty() ? i.text.trimmed() : cell + QLatin1Char(' ') + i.text.trimmed();
        }
        for (auto r = rows.cbegin(); r != rows.cend(); ++r) {
            QList<QString> line(columnEdges.size());
            for (auto c = r.value().cbegin(); c != r.value().cend(); ++c)
                line[c.key()] = c.value();
            cells << line;
        }
        cells << QList<QString>(columnEdges.size());
    }
    if (!cells.isEmpty())
        cells.removeLast();

    GridExport g;
    g.title = doc.title;
    for (int c = 0; c < columnEdges.size(); ++c) {
        const int next = c + 1 < columnEdges.size() ? columnEdges.at(c + 1) : int(doc.pageWidthMm);
        g.columns << GridExportColumn{QString(), std::max(40, int((next - columnEdges.at(c)) * 96 / 25.4))};
    }
    g.rowCount = int(cells.size());
    g.textFiguresAsNumbers = true;
    g.cell = [&cells](int row, int column) -> QVariant {
        const QString t = cells.at(row).value(column);
        return t.isEmpty() ? QVariant() : QVariant(t);
    };
    return writeGridXlsx(path, g, error);
}

} // namespace velmora::reports
