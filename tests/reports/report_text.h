#pragma once

// A result written as plain text, one line per row, for comparing whole reports with a file.

#include "app/text_format.h"
#include "reports/report_result.h"

#include <QStringList>

namespace velmora::test {

inline QString cellText(const reports::ReportResult &r, int row, int c)
{
    return r.isNull(row, c) ? QStringLiteral("∅") : r.text(row, c);
}

inline QStringList resultLines(const reports::ReportResult &r)
{
    QStringList lines;
    QStringList titles;
    for (int c = 0; c < r.columnCount(); ++c)
        titles << (r.isHidden(c) ? QStringLiteral("(") + r.column(c).title + QLatin1Char(')') : r.column(c).title);
    lines << titles.join(QStringLiteral(" | "));
    for (int row = 0; row < r.rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < r.columnCount(); ++c)
            cells << cellText(r, row, c);
        lines << cells.join(QStringLiteral(" | "));
    }
    if (r.hasFooter()) {
        QStringList cells;
        for (int c = 0; c < r.columnCount(); ++c) {
            const QVariant f = r.footer(c);
            cells << (f.typeId() == QMetaType::Double ? formatNumber(f.toDouble()) : f.toString());
        }
        lines << QStringLiteral("footer: ") + cells.join(QStringLiteral(" | "));
    }
    return lines;
}

} // namespace velmora::test
