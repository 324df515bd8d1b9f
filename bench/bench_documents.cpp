// Document benchmarks on a large account set: opening it (the nine lookup lists), saving, re-saving and
// deleting a 20-line purchase bill, and the browser's list of one month and one year of purchase bills.
//
//   velmora-bench --engine sqlite --path /tmp/large.db [--saves 200] [--scale large|demo]
//   velmora-bench --engine pg --host /tmp/velmora-dev-pg --port 5432 --user postgres --path velmora_large
//   --pragma "pragma synchronous=normal" runs a statement after connecting (to see what a setting costs).
//
// The account set is generated first when it does not exist yet (in a child process, so that the peak
// memory reported is that of the program with the account set open).

#include "account_generator.h"
#include "bench_setup.h"

#include "app/clock.h"
#include "app/session.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "data/schema_upgrade.h"
#include "documents/browser.h"
#include "documents/date_condition.h"
#include "documents/document_logic.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace velmora;

namespace {

QTextStream out(stdout);

double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype i = qsizetype(std::ceil(p * double(v.size()))) - 1;
    return v[std::clamp<qsizetype>(i, 0, v.size() - 1)];
}

// CPU time of this thread, in ms: what a step costs when the machine is busy with other work.
double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString loadAtStart = loadAverage();
    QCommandLineParser p;
    p.addHelpOption();
    addConnectionOptions(p);
    p.addOption({QStringLiteral("saves"), QStringLiteral("bills saved, re-saved and deleted"), QStringLiteral("n"), QStringLiteral("200")});
    p.addOption({QStringLiteral("scale"), QStringLiteral("large or demo"), QStringLiteral("scale"), QStringLiteral("large")});
    p.addOption({QStringLiteral("pragma"), QStringLiteral("a statement run after connecting (repeatable)"), QStringLiteral("sql")});
    p.addOption({QStringLiteral("generate-only"), QStringLiteral("(re)create the account set and stop")});
    p.addOption({QStringLiteral("regenerate"), QStringLiteral("create the account set again even when it exists")});
    p.process(app);
    if (!p.isSet(QStringLiteral("path"))) {
        out << "--path is required" << Qt::endl;
        return 2;
    }
    const PlanScale scale = p.value(QStringLiteral("scale")) == QLatin1String("demo") ? PlanScale::demo() : PlanScale::large();
    const ConnectionSettings settings = connectionSettingsFrom(p);

    try {
        if (p.isSet(QStringLiteral("generate-only"))) {
            generateBenchAccountSet(settings, scale);
            return 0;
        }
        if (p.isSet(QStringLiteral("regenerate")) || !accountSetExists(settings)) {
            QStringList args = app.arguments().mid(1);
            args.removeAll(QStringLiteral("--regenerate"));
            args << QStringLiteral("--generate-only");
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(app.applicationFilePath(), args);
            if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                out << "generating the account set failed" << Qt::endl;
                return 1;
            }
        }

        upgradeBenchAccountSet(settings);
        SessionScope scope;
        Session &s = scope.get();
        s.CurrentOperator = QStringLiteral("超级用户");
        QElapsedTimer t;
        t.start();
        const double openCpuStart = cpuMs();
        s.AdoConn.open(settings);
        // What entering does after connecting: one read of the version row when nothing is to upgrade.
        upgradeAccountSet(s.AdoConn);
        const double connectMs = t.nsecsElapsed() / 1e6;
        // Experiments with the engine's settings (for example "pragma synchronous=normal") go here.
        for (const QString &statement : p.values(QStringLiteral("pragma")))
            s.AdoConn.exec(statement);
        double goodsListMs = 0;
        s.lists().LoadLookupLists(s.AdoConn);
        goodsListMs = t.nsecsElapsed() / 1e6 - connectMs;
        const double openMs = t.nsecsElapsed() / 1e6;
        const double openCpuMs = cpuMs() - openCpuStart;
        // Where the goods list's time goes: its sorted query alone.
        QElapsedTimer qt;
        qt.start();
        {
            Query goods(s.AdoConn, QStringLiteral("select id,name from t_basedata where billtype=1005 order by name collate pinyin"));
            goods.setForwardOnly(true);
            goods.exec();
            while (goods.next()) {
            }
        }
        const double goodsQueryMs = qt.nsecsElapsed() / 1e6;
        const QString peakAfterOpen = memoryLine("VmHWM:");

        Query counts(s.AdoConn, QStringLiteral("select (select count(*) from t_inout) as docs, (select count(*) from t_inoutd) as lines, "
                                               "(select count(*) from t_basedata where billtype=1005) as goods"));
        counts.exec();
        counts.next();

        // New bills on the last day of the period, from known goods and partners.
        DocumentPlanner planner(scale);
        setToday(scale.to);
        const int saves = qMax(1, p.value(QStringLiteral("saves")).toInt());
        QList<double> saveMs, resaveMs, deleteMs, saveCpuMs;
        QStringList ids;
        for (int i = 0; i < saves; ++i) {
            Document d = planner.purchaseBill(20, scale.to);
            addNewNames(s.lists(), d);
            QElapsedTimer one;
            one.start();
            const double cpu = cpuMs();
            checkDocument(s, d);
            const SaveResult r = storeDocument(s, d, 1);
            saveMs << one.nsecsElapsed() / 1e6;
            saveCpuMs << cpuMs() - cpu;
            if (!r.ok) {
                out << "save failed: " << r.fullMessage() << Qt::endl;
                return 1;
            }
            ids << r.id;
        }
        for (const QString &id : std::as_const(ids)) {
            Document d = loadDocument(s, 2001, id);
            for (DocumentLine &l : d.lines)
                l.quantity = QString::number(l.quantity.toInt() + 1);
            QElapsedTimer one;
            one.start();
            checkDocument(s, d);
            const SaveResult r = storeDocument(s, d, 2);
            resaveMs << one.nsecsElapsed() / 1e6;
            if (!r.ok) {
                out << "re-save failed: " << r.fullMessage() << Qt::endl;
                return 1;
            }
        }
        for (const QString &id : std::as_const(ids)) {
            QElapsedTimer one;
            one.start();
            deleteDocuments(s, 2001, {id});
            deleteMs << one.nsecsElapsed() / 1e6;
        }

        // The browser's list of purchase bills: one month, one year (query and every row as text).
        auto listTime = [&](const QDate &from, const QDate &to, int *rows) {
            QList<double> runs;
            for (int k = 0; k < 5; ++k) {
                QElapsedTimer one;
                one.start();
                ConditionInput in;
                in.from = from;
                in.to = to;
                *rows = int(runBrowserList(s, 2001, BuildCondition(s, 2001, in)).size());
                runs << one.nsecsElapsed() / 1e6;
            }
            return percentile(runs, 0.5);
        };
        int monthRows = 0, yearRows = 0;
        const QDate last = scale.to;
        const double monthMs = listTime(QDate(last.year(), last.month(), 1), last, &monthRows);
        const double yearMs = listTime(QDate(last.year(), 1, 1), last, &yearRows);

        const QString engine =
            settings.engine == Engine::Sqlite ? QStringLiteral("SQLite (WAL, synchronous=FULL)") : QStringLiteral("PostgreSQL");
        out << "| measure | " << engine << " |\n|---|---|\n";
        out << "| account set | " << counts.integer(QStringLiteral("docs")) << " goods documents, "
            << counts.integer(QStringLiteral("lines")) << " lines, " << counts.integer(QStringLiteral("goods")) << " goods |\n";
        out << "| opening (connect, version row, nine lists) | " << ms(openMs) << " |\n";
        out << "| opening, CPU time of the program | " << ms(openCpuMs) << " |\n";
        out << "| of which: connect and version row / the nine lists (goods' sorted query alone) | " << ms(connectMs) << " / "
            << ms(goodsListMs) << " (" << ms(goodsQueryMs) << ") |\n";
        out << "| peak memory after opening (VmHWM) | " << peakAfterOpen << " |\n";
        out << "| save new 20-line bill, median / p99 (" << saves << " saves) | " << ms(percentile(saveMs, 0.5)) << " / "
            << ms(percentile(saveMs, 0.99)) << " |\n";
        out << "| save new 20-line bill, CPU time of the program, median / p99 | " << ms(percentile(saveCpuMs, 0.5)) << " / "
            << ms(percentile(saveCpuMs, 0.99)) << " |\n";
        out << "| re-save changed bill, median / p99 | " << ms(percentile(resaveMs, 0.5)) << " / " << ms(percentile(resaveMs, 0.99))
            << " |\n";
        out << "| delete bill, median / p99 | " << ms(percentile(deleteMs, 0.5)) << " / " << ms(percentile(deleteMs, 0.99)) << " |\n";
        out << "| browser list, one month (" << monthRows << " rows) | " << ms(monthMs) << " |\n";
        out << "| browser list, one year (" << yearRows << " rows) | " << ms(yearMs) << " |\n";
        out << "| peak memory at the end (VmHWM) | " << memoryLine("VmHWM:") << " |\n\n" << loadAverageLine(loadAtStart) << Qt::endl;
    } catch (const DbError &e) {
        out << "database error: " << e.message() << Qt::endl;
        return 1;
    } catch (const UserError &e) {
        out << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
