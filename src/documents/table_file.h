#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// A table read from a spreadsheet file: CSV (UTF-8, with or without a byte-order mark, or GBK/GB18030 as
// Chinese spreadsheet programs save it) or the first sheet of an XLSX workbook. Rows keep their line
// numbers in the file, so messages can point at them.
struct TableFile
{
    QStringList header;      // the first row
    QList<QStringList> rows; // the rows after it, empty ones left out
    QList<int> lineNumbers;  // the row number in the file of each row (the header is row 1)
    QString error;           // why the file could not be read; empty when it was
};

// By the file name's extension: .xlsx is read as a workbook, anything else as CSV.
TableFile readTableFile(const QString &path);
TableFile readCsv(const QByteArray &bytes);
TableFile readXlsx(const QString &path);

// Writes rows (the first being the header) as CSV in UTF-8 with a byte-order mark (so spreadsheet
// programs open it as UTF-8) or as an XLSX workbook, by the extension. Returns the error, empty on success.
QString writeTableFile(const QString &path, const QList<QStringList> &rows);

} // namespace velmora
