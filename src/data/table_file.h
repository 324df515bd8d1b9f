#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// The rows of a table a user hands over as a file: a CSV (UTF-8, with or without its byte-order mark,
// or GBK as spreadsheet programs on Chinese systems save it) or the first sheet of an XLSX workbook.
// Cells come as text, numbers of a workbook in their shortest form; rows keep their order, empty rows
// included, so messages can name the row a user sees.
struct TableFile
{
    bool ok = false;
    QString error; // why the file could not be read (damaged, not a table, empty)
    QList<QStringList> rows;
};

TableFile readTableFile(const QByteArray &bytes, const QString &fileName);

} // namespace velmora
