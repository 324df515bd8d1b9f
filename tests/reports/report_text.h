#pragma once

// A result written as plain text, one line per row, for comparing whole reports with a file.

#include "app/text_format.h"
#include "reports/charts.h"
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
        for (int c = 0; c < r.columnCount(); ++c)
            cells << r.footerText(c);
        lines << QStringLiteral("footer: ") + cells.join(QStringLiteral(" | "));
    }
    return lines;
}

// A chart as its month axis, then one line per series with its colour and points.
inline QStringList chartLines(const reports::ChartData &c)
{
    QStringList out{c.title + QStringLiteral(" months: ") + c.months.join(QLatin1Char(','))};
    for (const reports::ChartSeries &s : c.series) {
        QStringList points;
        for (const reports::ChartPoint &p : s.points)
            points << p.label + QLatin1Char('=') + formatNumber(p.value);
        out << s.title + QLatin1Char(' ') + s.color + QStringLiteral(": ") + points.join(QLatin1Char(','));
    }
    return out;
}

} // namespace velmora::test
