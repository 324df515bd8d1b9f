/*
 * Turns report results and chart data into JSON, CSV and a spreadsheet export description. JSON
 * objects and arrays are assembled as bytes by hand, so members keep a fixed order and large money
 * values can be written as exact decimals. Single values still go through QJsonDocument so they
 * are escaped and formatted. CSV output is UTF-8 with CRLF line ends, and each field is quoted
 * only when it must be.
 */
#include "reports/report_output.h"

#include "app/money.h"
#include "app/text_format.h"
#include "reports/charts.h"
#include "reports/report_result.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cmath>

namespace velmora::reports {

namespace {

// JSON text of one value.
QByteArray json(const QJsonValue &v)
{
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    // QJsonDocument only writes arrays and objects, so the value is wrapped in a one-element array
    // and its brackets cut off: "[12.5]" becomes "12.5".
    return a.mid(1, a.size() - 2);
}

QJsonValue jsonValue(const ReportResult &r, int row, int c)
{
    if (r.isNull(row, c))
        return QJsonValue::Null;
    // Figures become JSON numbers; dates and texts go out as the result's text.
    if (r.column(c).isFigure())
        return r.number(row, c);
    return r.text(row, c);
}

// Below 2^46 doubles lie closer together than a cent, so a money value's shortest form is its exact
// decimal. Above, it would be the binary value nearest to it (201234567890123.44 for …123.43), and
// the exact decimal is written instead (a JSON number of any length).
bool moneyNeedsItsText(const ReportResult &r, int row, int c)
{
    if (r.column(c).type != ColumnType::Money || r.isNull(row, c))
        return false;
    const double v = r.number(row, c);
    // Whole amounts are exact as doubles at any size, so only values with cents above 2^46 need
    // their text.
    return money::hasCents(v) && std::fabs(v) >= 70368744177664.0;
}

QByteArray jsonRow(const ReportResult &r, int row)
{
    bool plain = true;
    // The scan stops at the first cell that needs its text; such a row is written cell by cell
    // below.
    for (int c = 0; c < r.columnCount() && plain; ++c)
        plain = !moneyNeedsItsText(r, row, c);
    if (plain) {
        QJsonArray cells;
        for (int c = 0; c < r.columnCount(); ++c)
            cells.append(jsonValue(r, row, c));
        return json(cells);
    }
    QByteArray out = "[";
    for (int c = 0; c < r.columnCount(); ++c) {
        if (c > 0)
            out += ',';
        // The money text is written bare, so in JSON it is a number.
        out += moneyNeedsItsText(r, row, c) ? r.text(row, c).toLatin1() : json(jsonValue(r, row, c));
    }
    return out + ']';
}

QString csvField(const QString &value)
{
    // Only commas, quotes and line breaks force quoting; inner quotes are doubled, so a"b becomes
    // "a""b".
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n'))
        && !value.contains(QLatin1Char('\r')))
        return value;
    QString v = value;
    v.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

QByteArray csvLine(const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields)
        out << csvField(f);
    return out.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

// An object with its members in the order given (QJsonObject would sort them).
QByteArray orderedObject(const QList<QPair<QByteArray, QByteArray>> &members)
{
    QByteArray out = "{";
    for (const auto &m : members) {
        // Every member after the first is preceded by a comma.
        if (out.size() > 1)
            out += ',';
        // The key is escaped as a JSON string; the value must already be JSON text.
        out += json(QString::fromUtf8(m.first)) + ':' + m.second;
    }
    return out + '}';
}

int defaultWidth(ColumnType type)
{
    return type == ColumnType::Text ? 120 : 90;
}

} // namespace

GridExport reportGridExport(const ReportResult &r, const QString &title, const QString &conditions)
{
    GridExport g;
    g.title = title;
    g.conditions = conditions;
    QList<int> shown;
    for (int c = 0; c < r.columnCount(); ++c) {
        if (!r.isHidden(c)) {
            shown << c;
            // Hidden columns are left out; widths come only from the column kind, 120 for text and
            // 90 otherwise.
            g.columns << GridExportColumn{r.column(c).title, defaultWidth(r.column(c).type)};
        }
    }
    g.rowCount = r.rowCount();
    // The result is captured by reference, so it must outlive the returned export.
    g.cell = [&r, shown](int row, int column) { return r.value(row, shown.at(column)); };
    if (r.hasFooter()) {
        for (int c : shown)
            g.footer << r.footer(c);
    }
    return g;
}

QByteArray reportJson(const ReportResult &r)
{
    QJsonArray columns;
    QJsonArray hidden;
    for (int c = 0; c < r.columnCount(); ++c) {
        columns.append(r.column(c).title);
        if (r.isHidden(c))
            hidden.append(c);
    }
    QByteArray rows = "[";
    for (int row = 0; row < r.rowCount(); ++row) {
        if (row > 0)
            rows += ',';
        rows += jsonRow(r, row);
    }
    rows += ']';
    QList<QPair<QByteArray, QByteArray>> footer;
    for (int c : r.footerSumColumns)
        footer.append(
            {r.column(c).title.toUtf8(), r.column(c).type == ColumnType::Money ? r.footerText(c).toLatin1() : json(r.footerSum(c))});
    return orderedObject({{"code", json(r.code())},
                          {"title", json(r.title())},
                          {"columns", json(columns)},
                          {"hidden", json(hidden)},
                          {"rows", rows},
                          {"footer", orderedObject(footer)}});
}

QByteArray chartJson(const ChartData &chart)
{
    QByteArray series = "[";
    for (const ChartSeries &s : chart.series) {
        QByteArray points = "[";
        for (const ChartPoint &p : s.points) {
            if (points.size() > 1)
                points += ',';
            points += orderedObject({{"label", json(p.label)}, {"value", json(p.value)}});
        }
        points += ']';
        if (series.size() > 1)
            series += ',';
        series += orderedObject({{"title", json(s.title)}, {"color", json(s.color)}, {"points", points}});
    }
    series += ']';
    return orderedObject({{"code", json(chart.code)}, {"title", json(chart.title)}, {"series", series}});
}

QByteArray reportCsv(const ReportResult &r)
{
    QList<int> visible;
    for (int c = 0; c < r.columnCount(); ++c) {
        if (!r.isHidden(c))
            visible << c;
    }
    QByteArray out;
    QStringList fields;
    for (int c : visible)
        fields << r.column(c).title;
    out += csvLine(fields);
    for (int row = 0; row < r.rowCount(); ++row) {
        fields.clear();
        for (int c : visible)
            fields << r.text(row, c);
        out += csvLine(fields);
    }
    if (r.hasFooter()) {
        fields.clear();
        for (int c : visible)
            fields << r.footerText(c);
        out += csvLine(fields);
    }
    return out;
}

QByteArray chartCsv(const ChartData &chart)
{
    // The header line is "月份" followed by one title per series.
    QStringList fields{QStringLiteral("月份")};
    QList<QHash<QString, double>> values;
    for (const ChartSeries &s : chart.series) {
        fields << s.title;
        QHash<QString, double> byMonth;
        for (const ChartPoint &p : s.points)
            byMonth.insert(p.label, p.value);
        values << byMonth;
    }
    QByteArray out = csvLine(fields);
    // Lines follow chart.months; a series with no point for a month gives an empty field there.
    for (const QString &month : chart.months) {
        fields = {month};
        for (const QHash<QString, double> &v : values)
            fields << (v.contains(month) ? formatNumber(v.value(month)) : QString());
        out += csvLine(fields);
    }
    return out;
}

} // namespace velmora::reports
