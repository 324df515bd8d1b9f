// Report benchmarks on the large account set: every report of the report window, the ledgers, the
// performance statement and the charts, each from building its query to a filled result, beside one
// bare scan of the document lines on the same engine.
//
//   velmora-bench-reports --engine sqlite --path /tmp/large.db [--runs 3]
//   velmora-bench-reports --engine pg --host /tmp/velmora-dev-pg --port 5432 --user postgres --path velmora_large
//
// Conditions are those of a freshly opened condition window on the last day of the data (the first of
// that month to that day); drill-down targets get the first row of their parent report.

#include "account_generator.h"
#include "bench_setup.h"

#include "app/clock.h"
#include "app/session.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "reports/charts.h"
#include "reports/ledger.h"
#include "reports/performance_statement.h"
#include "reports/report_runner.h"
#include "reports/report_sql.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace velmora;
using namespace velmora::reports;

namespace {

QTextStream out(stdout);

struct Timing
{
    double medianMs = 0;
    double firstMs = 0;
    // CPU time of this process (on SQLite the engine's work too), median: unlike the wall clock it does
    // not grow when other work shares the machine, so ratios of it stay comparable under load.
    double cpuMedianMs = 0;
    int rows = 0;
};

// Runs a measured step `runs` times; the first run is reported apart (cold caches), the median of all.
Timing measure(int runs, const std::function<int()> &step)
{
    QList<double> times;
    QList<double> cpu;
    Timing t;
    for (int i = 0; i < runs; ++i) {
        const double cpu0 = cpuSeconds();
        QElapsedTimer one;
        one.start();
        t.rows = step();
        times << one.nsecsElapsed() / 1e6;
        cpu << (cpuSeconds() - cpu0) * 1000;
    }
    t.firstMs = times.first();
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    t.medianMs = times.at(times.size() / 2);
    t.cpuMedianMs = cpu.at(cpu.size() / 2);
    return t;
}

QString msFigure(double v)
{
    return QString::number(v, 'f', v < 10 ? 1 : 0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString loadAtStart = loadAverage();
    QCommandLineParser p;
    p.addHelpOption();
    addConnectionOptions(p);
    p.addOption({QStringLiteral("runs"), QStringLiteral("runs per report"), QStringLiteral("n"), QStringLiteral("3")});
    p.addOption({QStringLiteral("only"), QStringLiteral("measure one code"), QStringLiteral("code")});
    p.addOption({QStringLiteral("print-sql"), QStringLiteral("print the query of each tabular report measured (to study its plan)")});
    p.process(app);
    if (!p.isSet(QStringLiteral("path"))) {
        out << "--path is required" << Qt::endl;
        return 2;
    }
    const ConnectionSettings settings = connectionSettingsFrom(p);
    const PlanScale scale = PlanScale::large();
    const int runs = qMax(1, p.value(QStringLiteral("runs")).toInt());
    const int only = p.value(QStringLiteral("only")).toInt();

    try {
        if (!accountSetExists(settings))
            generateBenchAccountSet(settings, scale);
        upgradeBenchAccountSet(settings);

        SessionScope scope;
        Session &s = scope.get();
        s.CurrentOperator = QStringLiteral("超级用户");
        s.AdoConn.open(settings);
        s.lists().LoadLookupLists(s.AdoConn);
        Database &db = s.AdoConn;
        setToday(scale.to);

        Query counts(db, QStringLiteral("select (select count(*) from t_inout) as docs, (select count(*) from t_inoutd) as lines, "
                                        "(select count(*) from t_balance) as money"));
        counts.exec();
        counts.next();

        const Timing bare = measure(runs, [&] {
            Query q(db, QStringLiteral("select count(*), sum(num) from t_inoutd"));
            q.exec();
            q.next();
            return 1;
        });

        const ReportConditions month = ReportConditions::defaults();
        // Drill-down selections and ledger partners: the first rows of the parents.
        const ReportResult stock = runReportQuery(db, 3003, month);
        const ReportResult payables = runReportQuery(db, 3001, month);
        const ReportResult receivables = runReportQuery(db, 3002, month);
        const auto firstName = [](const ReportResult &r) {
            for (int row = 0; row < r.rowCount(); ++row) {
                if (!r.text(row, 0).isEmpty())
                    return r.text(row, 0);
            }
            return QString();
        };
        const QString goods = firstName(stock);
        const QString supplier = firstName(payables);
        const QString customer = firstName(receivables);
        const QString warehouse = s.lists().warehouses.Count() ? s.lists().warehouses.Items(0).name : QString();
        const QString category = s.lists().categories.Count() ? s.lists().categories.Items(0).name : QString();

        struct Row
        {
            QString code;
            QString title;
            Timing t;
        };
        QList<Row> rows;
        auto add = [&](int code, const QString &title, const std::function<int()> &step) {
            if (only && only != code)
                return;
            std::fprintf(stderr, "%d %s\n", code, qPrintable(title));
            rows << Row{QString::number(code), title, measure(runs, step)};
        };

        for (int code : tabularReportCodes()) {
            ReportConditions c = month;
            if (code == 3012)
                c.goods = goods;
            if (code == 3013)
                c.drillDownFilter = partnerDrillDownFilter(false, supplier);
            if (code == 3014)
                c.drillDownFilter = partnerDrillDownFilter(true, customer);
            if (p.isSet(QStringLiteral("print-sql")) && (!only || only == code))
                std::fprintf(stderr, "%s;\n", qPrintable(reportSql(code, c, db.dialect())));
            add(code, reportTitle(code), [&db, code, c] { return runReportQuery(db, code, c).rowCount(); });
        }
        // The one-list windows with their box filled, as they are mostly used.
        for (int code : {3004, 3005, 3016}) {
            if (code == 3016 && category.isEmpty())
                continue;
            ReportConditions c = month;
            const QString box = code == 3004 ? (c.goods = goods) : code == 3005 ? (c.warehouse = warehouse) : (c.category = category);
            add(code, reportTitle(code) + QStringLiteral("：") + box, [&db, code, c] { return runReportQuery(db, code, c).rowCount(); });
        }
        for (int code : {3022, 3023, 3024, 3025}) {
            ReportConditions c = month;
            c.partner = code == 3022 ? supplier : code == 3023 ? customer : QString();
            add(code, reportTitle(code), [&db, code, c] { return runLedger(db, code, c).rowCount(); });
        }
        add(3015, reportTitle(3015), [&db] { return runPerformanceStatement(db, today()).rowCount(); });
        for (int code : {4001, 4002, 4003, 4004}) {
            add(code, reportTitle(code), [&db, code] {
                int points = 0;
                for (const ChartSeries &series : runChart(db, code).series)
                    points += int(series.points.size());
                return points;
            });
        }

        const QString engine = settings.engine == Engine::Sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
        out << "Account set: " << counts.integer(QStringLiteral("docs")) << " goods documents, " << counts.integer(QStringLiteral("lines"))
            << " lines, " << counts.integer(QStringLiteral("money")) << " money rows; conditions " << month.from.toString(Qt::ISODate)
            << " to " << month.to.toString(Qt::ISODate) << "; " << runs << " runs each.\n\n";
        out << "Bare scan `select count(*), sum(num) from t_inoutd` on " << engine << ": " << msFigure(bare.medianMs) << " ms (first run "
            << msFigure(bare.firstMs) << " ms), CPU " << msFigure(bare.cpuMedianMs) << " ms\n\n";
        out << "| code | report | rows | " << engine
            << " median ms | first run ms | × bare scan | CPU median ms | × bare scan (CPU) |\n|---|---|---|---|---|---|---|---|\n";
        for (const Row &r : std::as_const(rows)) {
            out << "| " << r.code << " | " << r.title << " | " << r.t.rows << " | " << msFigure(r.t.medianMs) << " | "
                << msFigure(r.t.firstMs) << " | " << QString::number(r.t.medianMs / qMax(bare.medianMs, 0.001), 'f', 1) << " | "
                << msFigure(r.t.cpuMedianMs) << " | " << QString::number(r.t.cpuMedianMs / qMax(bare.cpuMedianMs, 0.001), 'f', 1) << " |\n";
        }
        out << "\nPeak memory (VmHWM): " << memoryLine("VmHWM:") << "\n" << loadAverageLine(loadAtStart) << Qt::endl;
    } catch (const DbError &e) {
        out << "database error: " << e.message() << "\n" << e.statement() << Qt::endl;
        return 1;
    } catch (const UserError &e) {
        out << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
