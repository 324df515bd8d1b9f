/*
 * Reads a spreadsheet into a TableFile and writes rows back out, choosing XLSX or CSV by the file
 * extension. CSV bytes are decoded as UTF-8, or as GB18030 when that fails, then split by a
 * quote-aware scanner. An XLSX is opened as a zip: its first sheet is found through the workbook's
 * relationships, and its cells are resolved against the shared-string table. Both readers pass
 * every row through addRow, which takes the first non-blank row as the header and skips blank rows
 * while keeping each kept row's line number. Writers build the whole file first (a ".part" file or
 * a QSaveFile) and only then give it the target's name.
 */
#include "documents/table_file.h"

#include "app/text_format.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <minizip/unzip.h>
#include <xlsxwriter.h>

namespace velmora {

namespace {

const QString damagedWorkbook = QStringLiteral("文件不是有效的 XLSX 工作簿（已损坏或不是 Excel 文件）");

QString decodeText(const QByteArray &bytes)
{
    QByteArray body = bytes;
    // The UTF-8 byte-order mark is stripped before decoding, so it never ends up in the first
    // header cell.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(body);
    // hasError is set by any invalid UTF-8 sequence. Bytes that decode cleanly are taken as UTF-8.
    if (!utf8.hasError())
        return text;
    // Not UTF-8: Chinese spreadsheet programs save CSV in the system's code page (GBK, of which GB18030
    // is the superset).
    QStringDecoder gb("GB18030");
    return gb(body);
}

void addRow(TableFile &t, QStringList row, int line)
{
    // Trailing blank cells are dropped, so a row of nothing but separators becomes empty. Cells
    // that are blank in the middle are kept.
    while (!row.isEmpty() && row.last().trimmed().isEmpty())
        row.removeLast();
    // Header emptiness is the test, so blank rows before the first non-blank one leave the header
    // empty here and are absorbed. The first non-blank row then becomes the header.
    if (t.header.isEmpty()) {
        t.header = row;
        return;
    }
    if (row.isEmpty())
        return;
    t.rows << row;
    t.lineNumbers << line;
}

// One zip member's bytes; false when it is missing or cannot be inflated.
bool readMember(unzFile zip, const QString &name, QByteArray *out)
{
    // A case sensitivity of 2 asks minizip for a case-insensitive name match.
    if (unzLocateFile(zip, name.toUtf8().constData(), 2) != UNZ_OK)
        return false;
    unz_file_info info{};
    if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    // A workbook's sheet of a few thousand goods is a few megabytes; a member claiming more is refused
    // rather than trusted with the memory.
    if (info.uncompressed_size > 512u * 1024 * 1024)
        return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    // The buffer is sized from the member's declared size, and the read must fill it exactly; a
    // short read fails. A zero-size member skips the read and gives an empty array.
    out->resize(qsizetype(info.uncompressed_size));
    const int read = info.uncompressed_size == 0 ? 0 : unzReadCurrentFile(zip, out->data(), unsigned(info.uncompressed_size));
    // The close result counts too: minizip reports a CRC mismatch on closing a fully read member.
    const bool ok = unzCloseCurrentFile(zip) == UNZ_OK && read == int(info.uncompressed_size);
    return ok;
}

// Each <si> becomes one entry, at the index that cells of type "s" refer to. Its <t> runs are
// joined, so rich text reads as one string, and the depth counter skips <t> inside <rPh> phonetic
// hints. Empty input gives an empty list.
QStringList sharedStrings(const QByteArray &xml)
{
    QStringList out;
    QXmlStreamReader r(xml);
    QString current;
    int phonetic = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("si"))
                current.clear();
            else if (r.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (r.name() == QLatin1String("t") && phonetic == 0)
                current += r.readElementText();
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("si"))
                out << current;
            else if (r.name() == QLatin1String("rPh"))
                --phonetic;
        }
    }
    return out;
}

// "B12" → 1 (columns from 0).
int columnOfReference(const QString &ref)
{
    // Example "AB7": A gives 1, then B gives 1*26+2 = 28, and subtracting 1 returns 27. Only
    // uppercase letters count, and scanning stops at the first digit. A reference with no letters
    // returns -1.
    int column = 0;
    int letters = 0;
    for (QChar c : ref) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            column = column * 26 + (c.unicode() - 'A' + 1);
            ++letters;
        } else {
            break;
        }
    }
    return letters == 0 ? -1 : column - 1;
}

// The first sheet's part name, from the workbook and its relationships.
QString firstSheetPart(unzFile zip)
{
    QByteArray workbook;
    QByteArray rels;
    // If either part is missing, the conventional name of the first sheet is assumed.
    if (!readMember(zip, QStringLiteral("xl/workbook.xml"), &workbook)
        || !readMember(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), &rels))
        return QStringLiteral("xl/worksheets/sheet1.xml");
    QString relId;
    QXmlStreamReader w(workbook);
    // The first <sheet> carrying an id attribute decides; the attribute is matched by its local
    // name, so "r:id" is found.
    while (!w.atEnd() && relId.isEmpty()) {
        w.readNext();
        if (w.isStartElement() && w.name() == QLatin1String("sheet")) {
            for (const QXmlStreamAttribute &a : w.attributes()) {
                if (a.name() == QLatin1String("id"))
                    relId = a.value().toString();
            }
        }
    }
    QXmlStreamReader r(rels);
    while (!r.atEnd()) {
        r.readNext();
        // Targets are relative to xl/ unless they begin with '/'. A leading slash is dropped
        // because zip member names have none. With no match, the conventional name is used.
        if (r.isStartElement() && r.name() == QLatin1String("Relationship") && r.attributes().value(QStringLiteral("Id")) == relId) {
            QString target = r.attributes().value(QStringLiteral("Target")).toString();
            if (target.startsWith(QLatin1Char('/')))
                return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

} // namespace

TableFile readCsv(const QByteArray &bytes)
{
    TableFile t;
    const QString text = decodeText(bytes);
    // A sheet saved with tabs instead of commas is read too.
    const qsizetype firstEnd = text.indexOf(QLatin1Char('\n'));
    const QString firstLine = text.left(firstEnd < 0 ? text.size() : firstEnd);
    // A tab is used only when the first line has tabs and no comma. For example, "编码\t名称" splits
    // on tabs, while "a,b\tc" splits on commas.
    const QChar separator =
        firstLine.contains(QLatin1Char('\t')) && !firstLine.contains(QLatin1Char(',')) ? QLatin1Char('\t') : QLatin1Char(',');
    QStringList row;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    // line counts physical lines, including newlines inside quoted cells. rowLine keeps the line
    // where the current row began, so a row holding a multi-line cell is reported by its first
    // line.
    int line = 1;
    int rowLine = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, a doubled quote stands for one literal quote; a single quote
                // closes the quoting.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens quoting only at the start of a field. Anywhere else, such as after a
        // closing quote, it falls through and is kept as text.
        if (c == QLatin1Char('"') && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == separator) {
            row << field;
            field.clear();
            fieldStarted = false;
        } else if (c == QLatin1Char('\r')) {
            continue;
        } else if (c == QLatin1Char('\n')) {
            row << field;
            addRow(t, row, rowLine);
            row.clear();
            field.clear();
            fieldStarted = false;
            rowLine = ++line;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted) {
        // Rows read before the open quote stay in t alongside the error.
        t.error = QStringLiteral("第%1行的引号没有结束，文件不完整").arg(rowLine);
        return t;
    }
    // This handles a last row that has no newline after it. A file ending in a newline adds
    // nothing here.
    if (fieldStarted || !row.isEmpty()) {
        row << field;
        addRow(t, row, rowLine);
    }
    return t;
}

TableFile readXlsx(const QString &path)
{
    TableFile t;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) {
        t.error = damagedWorkbook;
        return t;
    }
    QByteArray strings;
    QByteArray sheet;
    // A missing sharedStrings part is tolerated, as in a workbook with no text cells; string cells
    // then read as empty.
    readMember(zip, QStringLiteral("xl/sharedStrings.xml"), &strings);
    const bool haveSheet = readMember(zip, firstSheetPart(zip), &sheet);
    // The zip is closed once both members are read; all parsing works on the copied bytes.
    unzClose(zip);
    if (!haveSheet) {
        t.error = damagedWorkbook;
        return t;
    }
    const QStringList shared = sharedStrings(strings);
    QXmlStreamReader r(sheet);
    QStringList row;
    int rowNumber = 0;
    int nextRow = 1;
    bool inRow = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("row")) {
            const QString n = r.attributes().value(QStringLiteral("r")).toString();
            // Rows without an r attribute are numbered one after the previous row; this number is
            // what lineNumbers records.
            rowNumber = n.isEmpty() ? nextRow : n.toInt();
            nextRow = rowNumber + 1;
            row.clear();
            inRow = true;
        } else if (r.isEndElement() && r.name() == QLatin1String("row")) {
            addRow(t, row, rowNumber);
            inRow = false;
        } else if (inRow && r.isStartElement() && r.name() == QLatin1String("c")) {
            const QString type = r.attributes().value(QStringLiteral("t")).toString();
            int column = columnOfReference(r.attributes().value(QStringLiteral("r")).toString());
            if (column < 0)
                column = int(row.size());
            QString value;
            // Reads to the end of the cell, collecting <v> and the <t> of inline strings. Types
            // other than "s" and numbers, such as "str" or "b", keep their stored text.
            while (!(r.isEndElement() && r.name() == QLatin1String("c")) && !r.atEnd()) {
                r.readNext();
                if (r.isStartElement() && (r.name() == QLatin1String("v") || r.name() == QLatin1String("t")))
                    value += r.readElementText();
            }
            if (type == QLatin1String("s")) {
                const int index = value.toInt();
                // A shared-string index out of range gives an empty cell rather than an error.
                value = index >= 0 && index < shared.size() ? shared.at(index) : QString();
            } else if (type.isEmpty() || type == QLatin1String("n")) {
                // Numbers are stored in their shortest exact form; a code typed as a number reads as its digits.
                bool ok = false;
                const double v = value.toDouble(&ok);
                if (ok)
                    value = formatNumber(v);
            }
            // 16383 is the last column index an XLSX sheet allows. Cells beyond it are skipped,
            // which bounds the padding below.
            if (column > 16383)
                continue;
            // Missing cells are padded with empty strings so each value stays in its own column.
            while (row.size() <= column)
                row << QString();
            row[column] = value;
        }
    }
    if (r.hasError()) {
        // Any XML error discards everything read so far, leaving only the error.
        t = TableFile();
        t.error = damagedWorkbook;
    }
    return t;
}

TableFile readTableFile(const QString &path)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return readXlsx(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        TableFile t;
        t.error = QStringLiteral("无法读取文件 %1：%2").arg(path, f.errorString());
        return t;
    }
    return readCsv(f.readAll());
}

QString writeTableFile(const QString &path, const QList<QStringList> &rows)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0) {
        const QString part = path + QStringLiteral(".part");
        // libxlsxwriter writes the workbook to the ".part" file when workbook_close runs. Only
        // after that succeeds is the target removed and the part renamed into its place.
        lxw_workbook *book = workbook_new(QFile::encodeName(part).constData());
        if (!book)
            return QStringLiteral("无法写入文件 %1").arg(path);
        // A null name gives the sheet libxlsxwriter's default name.
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows[r].size(); ++c) {
                // Every cell as text: codes keep their leading zeros and every digit.
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), rows[r][c].toUtf8().constData(), nullptr);
            }
        }
        if (workbook_close(book) != LXW_NO_ERROR) {
            QFile::remove(part);
            return QStringLiteral("无法写入文件 %1").arg(path);
        }
        QFile::remove(path);
        if (!QFile::rename(part, path)) {
            QFile::remove(part);
            return QStringLiteral("无法写入文件 %1").arg(path);
        }
        return QString();
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("无法写入文件 %1：%2").arg(path, f.errorString());
    QByteArray out("\xEF\xBB\xBF");
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &cell : row) {
            // Cells containing a comma, quote or newline are quoted, with inner quotes doubled.
            // For example, 5"x2 is written as "5""x2". Rows end with CRLF.
            if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\n')))
                cells << QLatin1Char('"') + QString(cell).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
            else
                cells << cell;
        }
        out += cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    f.write(out);
    // QSaveFile replaces the target only on commit, after everything is written.
    if (!f.commit())
        return QStringLiteral("无法写入文件 %1：%2").arg(path, f.errorString());
    return QString();
}

} // namespace velmora
