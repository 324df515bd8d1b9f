/*
 * Unpacks an .xlsx file with zlib, reads its shared-string table and then the first worksheet's
 * XML, and returns an XlsxSheet of cell texts and column widths. readXlsx calls unzip once. It
 * collects the shared strings before reading the sheet, because string cells hold only an index
 * into that table. It then walks the sheet and places each value at the row and column that
 * cellRef decodes from the cell's reference. A file that cannot be opened gives an empty sheet,
 * and a missing shared-strings part leaves string cells empty.
 */
#pragma once

// Reads back what an export wrote: the cells of the first sheet as text and the column widths, from
// the zip container and its XML, so a test compares what a spreadsheet program would show.

#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <QtEndian>
#include <zlib.h>

namespace velmora::test {

// One cell as a spreadsheet shows it: text is the shared string for string cells and the raw
// stored value otherwise, and number is set for cells with no type or type "n".
struct XlsxCell
{
    QString text;
    bool number = false;
};

struct XlsxSheet
{
    QList<QList<XlsxCell>> rows; // dense: missing cells are empty texts
    QMap<int, double> widths;    // column (0-based) -> width in characters

    // Each row as its cells joined by " | "; numbers in their stored form.
    QStringList lines() const
    {
        QStringList out;
        for (const auto &row : rows) {
            QStringList cells;
            for (const XlsxCell &c : row)
                cells << c.text;
            // Padded empty cells become empty segments, so a row with only A1="a" and C1="c" gives
            // "a |  | c".
            out << cells.join(QStringLiteral(" | "));
        }
        return out;
    }
};

namespace xlsx_detail {

inline quint32 u32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
inline quint16 u16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// The entries of a zip file by name, inflated.
inline QHash<QString, QByteArray> unzip(const QByteArray &zip)
{
    QHash<QString, QByteArray> files;
    // The end-of-central-directory record is searched from the back because a zip comment may
    // follow it; its entry count is at offset 10 and the central directory's start is at offset
    // 16.
    qsizetype eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0)
        return files;
    const int entries = u16(zip, eocd + 10);
    qsizetype at = u32(zip, eocd + 16);
    for (int i = 0; i < entries; ++i) {
        // The loop stops at the first record without the central-file-header signature and keeps
        // the entries read so far.
        if (u32(zip, at) != 0x02014b50)
            break;
        const int method = u16(zip, at + 10);
        const quint32 compressed = u32(zip, at + 20);
        const quint32 size = u32(zip, at + 24);
        const int nameLength = u16(zip, at + 28);
        const int extra = u16(zip, at + 30);
        const int comment = u16(zip, at + 32);
        const qsizetype local = u32(zip, at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        // Moves past this record's variable name, extra and comment fields to the next central
        // record.
        at += 46 + nameLength + extra + comment;
        // The data starts after the local header's 30 fixed bytes plus its own name and extra
        // lengths. These are read from the local header because they need not match the central
        // ones.
        const qsizetype data = local + 30 + u16(zip, local + 26) + u16(zip, local + 28);
        QByteArray raw = zip.mid(data, compressed);
        // Method 0 means the entry is stored, so its bytes are the file itself.
        if (method == 0) {
            files.insert(name, raw);
            continue;
        }
        QByteArray out(qsizetype(size), Qt::Uninitialized);
        z_stream s{};
        // Negative window bits select raw deflate with no zlib header, which is how zip entries
        // are stored; the output is sized from the central directory's uncompressed size and
        // filled in one Z_FINISH call.
        inflateInit2(&s, -MAX_WBITS);
        s.next_in = reinterpret_cast<Bytef *>(raw.data());
        s.avail_in = uInt(raw.size());
        s.next_out = reinterpret_cast<Bytef *>(out.data());
        s.avail_out = uInt(out.size());
        inflate(&s, Z_FINISH);
        inflateEnd(&s);
        files.insert(name, out);
    }
    return files;
}

// "B12" -> column 1, row 11.
inline void cellRef(const QString &ref, int *row, int *column)
{
    // Letters fold as base 26 with A=1. For "AB3", c becomes 1*26+2 = 28, giving column 27 and row
    // 2.
    int c = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter())
        c = c * 26 + (ref[i++].unicode() - 'A' + 1);
    *column = c - 1;
    *row = ref.mid(i).toInt() - 1;
}

} // namespace xlsx_detail

inline XlsxSheet readXlsx(const QString &path)
{
    XlsxSheet sheet;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return sheet;
    const QHash<QString, QByteArray> files = xlsx_detail::unzip(f.readAll());

    QStringList shared;
    {
        // Each si item's text is all of its t runs joined, so rich text with several runs comes
        // back as one string; a cell's index counts si items in order.
        QXmlStreamReader x(files.value(QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                current.clear();
            else if (x.isStartElement() && x.name() == QLatin1String("t"))
                current += x.readElementText();
            else if (x.isEndElement() && x.name() == QLatin1String("si"))
                shared << current;
        }
    }

    QXmlStreamReader x(files.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    int row = 0, column = 0;
    QString type;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const auto name = x.name();
        // Column ranges are 1-based and inclusive: min=2, max=4, width=12 sets widths 1, 2 and 3
        // to 12.
        if (name == QLatin1String("col")) {
            const int min = x.attributes().value(QStringLiteral("min")).toInt();
            const int max = x.attributes().value(QStringLiteral("max")).toInt();
            for (int c = min; c <= max; ++c)
                sheet.widths.insert(c - 1, x.attributes().value(QStringLiteral("width")).toDouble());
        } else if (name == QLatin1String("c")) {
            // The reference and type are kept until the value element that follows; a c element
            // with neither v nor t adds no cell.
            xlsx_detail::cellRef(x.attributes().value(QStringLiteral("r")).toString(), &row, &column);
            type = x.attributes().value(QStringLiteral("t")).toString();
        } else if (name == QLatin1String("v") || name == QLatin1String("t")) {
            const QString v = x.readElementText();
            XlsxCell cell;
            // QList::value gives an empty string for an index outside the table.
            if (type == QLatin1String("s"))
                cell.text = shared.value(v.toInt());
            else
                cell.text = v;
            cell.number = type.isEmpty() || type == QLatin1String("n");
            // Rows and cells are padded with empty entries until rows[row][column] exists, which
            // keeps the sheet dense.
            while (sheet.rows.size() <= row)
                sheet.rows.append(QList<XlsxCell>());
            auto &cells = sheet.rows[row];
            while (cells.size() <= column)
                cells.append(XlsxCell());
            cells[column] = cell;
        }
    }
    return sheet;
}

} // namespace velmora::test
