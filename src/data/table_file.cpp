/*
 * Turns the bytes of a file a user hands over into rows of text cells. Bytes that start with PK
 * are read as an XLSX workbook: unzip inflates the zip parts with zlib, then the shared strings
 * and one worksheet are walked with a stream reader. Any other bytes without a zero byte are
 * decoded as UTF-8, or else GB18030, and split by parseCsv. Every failure reaches the caller as
 * TableFile.error rather than as an exception.
 */
#include "data/table_file.h"

#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtEndian>

#include <zlib.h>

namespace velmora {

namespace {

// A workbook part larger than this is no list of counts a person typed: refused rather than inflated.
constexpr quint32 maxPartSize = 64u * 1024u * 1024u;

// Strict UTF-8 is tried first, after a byte-order mark is dropped. Only when that decode reports
// an error are the same bytes read as GB18030, which covers GBK. Without a GB18030 codec the
// flawed UTF-8 text is returned.
QString decodeText(const QByteArray &bytes)
{
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(b);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030");
    return gb.isValid() ? gb.decode(b) : text;
}

// Comma-separated values with quoted cells ("a,b" and "" inside quotes); a line break inside quotes
// stays in its cell.
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    // any matters only at the end of the text. It keeps a last line that has no line break, while
    // a trailing break adds no empty row. Blank lines in between each give a row with one empty
    // cell.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote is one literal quote. A single quote closes the
                // quoting, and characters after it still join the same cell, so "ab"c reads as
                // abc.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row << cell;
            cell.clear();
            any = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    if (any || !cell.isEmpty() || !row.isEmpty()) {
        row << cell;
        rows << row;
    }
    return rows;
}

quint32 u32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 u16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// The parts of a zip container by name, inflated; false when the container is damaged.
bool unzip(const QByteArray &zip, QHash<QString, QByteArray> &files)
{
    // Works from the central directory, not the local headers. The last end-of-central-directory
    // signature gives the entry count and the directory's offset. Each 46-byte entry gives the
    // method, sizes, name and local header offset. Bounds are checked before each read.
    const qsizetype eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0 || eocd + 22 > zip.size())
        return false;
    const int entries = u16(zip, eocd + 10);
    qsizetype at = u32(zip, eocd + 16);
    for (int i = 0; i < entries; ++i) {
        if (at < 0 || at + 46 > zip.size() || u32(zip, at) != 0x02014b50)
            return false;
        const int method = u16(zip, at + 10);
        const quint32 compressed = u32(zip, at + 20);
        const quint32 size = u32(zip, at + 24);
        const int nameLength = u16(zip, at + 28);
        const int extra = u16(zip, at + 30);
        const int comment = u16(zip, at + 32);
        const qsizetype local = u32(zip, at + 42);
        if (at + 46 + nameLength > zip.size() || local + 30 > zip.size())
            return false;
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        at += 46 + nameLength + extra + comment;
        // The data begins after the 30-byte local header plus the name and extra lengths stored in
        // that local header, which may differ from the directory entry's.
        const qsizetype data = local + 30 + u16(zip, local + 26) + u16(zip, local + 28);
        // The declared size is checked against maxPartSize before the output buffer is allocated.
        if (data + qsizetype(compressed) > zip.size() || size > maxPartSize)
            return false;
        QByteArray raw = zip.mid(data, compressed);
        // Method 0 is stored data and is taken as is; 8 is deflate; any other method fails the
        // whole container.
        if (method == 0) {
            files.insert(name, raw);
            continue;
        }
        if (method != 8)
            return false;
        QByteArray out(qsizetype(size), Qt::Uninitialized);
        z_stream s{};
        // Negative window bits make zlib read raw deflate without a zlib header, the form zip
        // stores.
        if (inflateInit2(&s, -MAX_WBITS) != Z_OK)
            return false;
        s.next_in = reinterpret_cast<Bytef *>(raw.data());
        s.avail_in = uInt(raw.size());
        s.next_out = reinterpret_cast<Bytef *>(out.data());
        s.avail_out = uInt(out.size());
        const int r = inflate(&s, Z_FINISH);
        // A part is accepted only if the stream ended and exactly the declared size came out. More
        // data than that leaves the stream unfinished, which also fails.
        const bool whole = r == Z_STREAM_END && s.total_out == size;
        inflateEnd(&s);
        if (!whole)
            return false;
        files.insert(name, out);
    }
    return true;
}

// "B12" -> column 1, row 11; false for a reference that is none.
bool cellRef(const QString &ref, int *row, int *column)
{
    // Leading letters form a base-26 column with A as 1, so AA is 27 and gives column index 26.
    // The c bound stops a long run of letters from overflowing, and rows must lie in 1..1048576.
    int c = 0, i = 0;
    while (i < ref.size() && ref[i].isLetter() && c < 100000)
        c = c * 26 + (ref[i++].toUpper().unicode() - 'A' + 1);
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || c < 1 || r < 1 || r > 1048576)
        return false;
    *column = c - 1;
    *row = r - 1;
    return true;
}

bool readXlsx(const QByteArray &bytes, QList<QStringList> &rows)
{
    QHash<QString, QByteArray> files;
    if (!unzip(bytes, files))
        return false;
    // The first worksheet of the workbook.
    QString sheetName = QStringLiteral("xl/worksheets/sheet1.xml");
    // Without sheet1.xml, the worksheet part whose path sorts lowest as text is used. So
    // sheet10.xml would be chosen over sheet2.xml.
    if (!files.contains(sheetName)) {
        sheetName.clear();
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (it.key().startsWith(QLatin1String("xl/worksheets/")) && it.key().endsWith(QLatin1String(".xml"))
                && (sheetName.isEmpty() || it.key() < sheetName))
                sheetName = it.key();
        }
        if (sheetName.isEmpty())
            return false;
    }
    QStringList shared;
    {
        // The texts of all t elements inside one si are joined, in order, into one shared string.
        // A missing sharedStrings part reads as empty, so an XML error there counts only when the
        // part exists.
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
        if (x.hasError() && files.contains(QStringLiteral("xl/sharedStrings.xml")))
            return false;
    }
    // Cells are placed by their r reference rather than by their order, so skipped cells and rows
    // become empty strings. A cell without a valid reference fails the file.
    QXmlStreamReader x(files.value(sheetName));
    int row = 0, column = 0;
    QString type;
    bool inInline = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement() && x.name() == QLatin1String("is"))
            inInline = false;
        if (!x.isStartElement())
            continue;
        const auto name = x.name();
        if (name == QLatin1String("c")) {
            if (!cellRef(x.attributes().value(QStringLiteral("r")).toString(), &row, &column))
                return false;
            type = x.attributes().value(QStringLiteral("t")).toString();
        } else if (name == QLatin1String("is")) {
            inInline = true;
        } else if (name == QLatin1String("v") || (name == QLatin1String("t") && inInline)) {
            const QString v = x.readElementText();
            QString text = v;
            // Type s indexes the shared strings, and an index outside them fails the file. Other
            // typed cells, such as str, b or inlineStr, keep their text as written.
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = v.toInt(&ok);
                if (!ok || i < 0 || i >= shared.size())
                    return false;
                text = shared.at(i);
            } else if (type.isEmpty() || type == QLatin1String("n")) {
                // Numbers in their shortest form: 12 rather than 12.0000000001 from a float's last digit.
                bool ok = false;
                const double d = v.toDouble(&ok);
                // Fifteen significant digits drop binary noise: 0.30000000000000004 becomes 0.3.
                if (ok)
                    text = QString::number(d, 'g', 15);
            }
            while (rows.size() <= row)
                rows.append(QStringList());
            QStringList &cells = rows[row];
            while (cells.size() <= column)
                cells.append(QString());
            cells[column] = text;
        }
    }
    return !x.hasError();
}

} // namespace

// Whitespace-only bytes are reported as empty before any format is tried. A failed workbook read
// clears the rows it had already filled, and a zero byte marks bytes that are no CSV text.
TableFile readTableFile(const QByteArray &bytes, const QString &fileName)
{
    TableFile t;
    if (bytes.trimmed().isEmpty()) {
        t.error = QStringLiteral("文件“%1”是空的").arg(fileName);
        return t;
    }
    if (bytes.startsWith("PK")) {
        if (!readXlsx(bytes, t.rows)) {
            t.rows.clear();
            t.error = QStringLiteral("文件“%1”已损坏或不是 XLSX 工作簿").arg(fileName);
            return t;
        }
    } else {
        if (bytes.contains('\0')) {
            t.error = QStringLiteral("文件“%1”不是 CSV 文本文件").arg(fileName);
            return t;
        }
        t.rows = parseCsv(decodeText(bytes));
    }
    t.ok = true;
    return t;
}

} // namespace velmora
