#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

class Database;

namespace reports {

struct ChartPoint
{
    QString label; // the month: "2026年3月", or "2026-3" in 客户销售趋势图
    double value = 0;
};

struct ChartSeries
{
    QString title;
    QString color; // "#rrggbb"
    QList<ChartPoint> points;
};

// The data of one of the monthly charts 4001–4004: bar series (4001, 4002, 4004) or one line per
// customer (4003). Every point sits on the month axis `months`, in calendar order; a series has a
// point for each month it has a figure for.
struct ChartData
{
    int code = 0;
    QString title;
    bool lines = false;
    QStringList months;
    QList<ChartSeries> series;
};

bool isChart(int code);
ChartData runChart(Database &db, int code);

} // namespace reports
} // namespace velmora
