// The import of one year of a medium shop, end to end: the data set made by the shared generator
// (gen_dataset.py), imported through the same path as `velmora-cli import --yes` into a new account set,
// every year-end quantity compared with expected_stock.csv, the integrity check, and the stock reports
// 3003, 3004, 3005, 3016 and 3009 with every box empty, beside a bare scan of the lines.
//
//   velmora-bench-import --engine sqlite --path /tmp/velmora-bench/medium.db --data /tmp/medium
//   velmora-bench-import --engine pg --host /tmp/velmora-dev-pg --port 5432 --user postgres --path velmora_medium --data /tmp/medium
//
// The data folder is made with `python3 gen_dataset.py -W 20 -G 20000 -N 20000 -o DATA` when it holds no
// dataset.json (--generator names the script). The account set is always made anew.

#include "bench_setup.h"

#include "app/clock.h"
#include "app/session.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "documents/document_import.h"
#include "documents/integrity.h"
#include "reports/report_catalogue.h"
#include "reports/report_conditions.h"
#include "reports/report_runner.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTextStream>
#include <cstdio>

using namespace velmora;
using namespace velmora::reports;

namespace {

QTextStream out(stdout);

// Year-end quantity per warehouse and goods name as the account set holds it.
QHash<QString, double> stockByNames(Database &db)
{
    // Keys are the warehouse name, a tab and the goods name, the same key compareStock builds from
    // the CSV columns. If two stock rows resolve to the same pair of names, QHash::insert keeps
    // the last one read.
    QHash<QString, double> stock;
    // The inner joins with billtype 1007 and 1005 turn both ids into names, so a stock row whose
    // warehouse or goods id has no matching base-data row is left out of the hash.
    Query q(db, QStringLiteral("select w.name as warehouse, g.name as goods, s.num from t_stock s "
                               "inner join t_basedata w on w.id=s.storage and w.billtype=1007 "
                               "inner join t_basedata g on g.id=s.name and g.billtype=1005"));
    q.setForwardOnly(true);
    q.exec();
    while (q.next())
        stock.insert(q.value(0).toString() + QLatin1Char('\t') + q.value(1).toString(), q.value(2).toDouble());
    return stock;
}

// Compares with expected_stock.csv (warehouse,goods,qty); returns the number of mismatches, printing the
// first few. A pair the file does not list must hold nothing.
int compareStock(Database &db, const QString &csv, int *pairs)
{
    // Held stock is loaded once into a hash, and each CSV row removes its key. Whatever remains
    // after the loop is stock the file never listed.
    QHash<QString, double> stock = stockByNames(db);
    QFile f(csv);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw UserError(QStringLiteral("cannot read %1").arg(csv));
    int mismatches = 0;
    *pairs = 0;
    f.readLine(); // the title row
    while (!f.atEnd()) {
        // Rows are trimmed and split on plain commas. A row that does not give exactly three
        // cells, such as a blank line or a name containing a comma, is skipped and not counted in
        // pairs.
        const QList<QByteArray> cells = f.readLine().trimmed().split(',');
        if (cells.size() != 3)
            continue;
        ++*pairs;
        const QString key = QString::fromUtf8(cells[0]) + QLatin1Char('\t') + QString::fromUtf8(cells[1]);
        const double expected = cells[2].toDouble();
        // A listed pair that is missing from the account set counts as holding 0, so an expected 0
        // with no stock row is a match. Example: expected 12 and held 11.9999995 differ by 5e-7,
        // under the 1e-6 tolerance, so this is no mismatch.
        const double held = stock.value(key, 0.0);
        stock.remove(key);
        if (qAbs(held - expected) > 1e-6) {
            // Every mismatch is counted, but only the first five are printed.
            if (++mismatches <= 5)
                out << "  mismatch " << key << ": expected " << expected << ", account set " << held << Qt::endl;
        }
    }
    for (auto it = stock.cbegin(); it != stock.cend(); ++it) {
        // A leftover pair is a mismatch only when its quantity is nonzero beyond the tolerance,
        // because ++mismatches runs only after that test passes. The five-line print limit is
        // shared with the loop above.
        if (qAbs(it.value()) > 1e-6 && ++mismatches <= 5)
            out << "  not expected " << it.key() << ": " << it.value() << Qt::endl;
    }
    return mismatches;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The load average is read before any work and handed to loadAverageLine in the last output
    // line.
    const QString loadAtStart = loadAverage();
    QCommandLineParser p;
    p.addHelpOption();
    addConnectionOptions(p);
    p.addOption({QStringLiteral("data"), QStringLiteral("folder of dataset.json and expected_stock.csv"), QStringLiteral("folder"),
                 QStringLiteral("/tmp/medium")});
    p.addOption({QStringLiteral("generator"), QStringLiteral("gen_dataset.py"), QStringLiteral("script"),
                 QStringLiteral(VELMORA_SOURCE_DIR "/../shared/bench/gen_dataset.py")});
    p.addOption({QStringLiteral("group"), QStringLiteral("documents per transaction (0: the engine's, as the import command)"),
                 QStringLiteral("n"), QStringLiteral("0")});
    p.addOption({QStringLiteral("runs"), QStringLiteral("runs per report"), QStringLiteral("n"), QStringLiteral("3")});
    p.process(app);
    // --path is the only option checked here. Without it the program exits with status 2, apart
    // from the status 1 it uses for failures.
    if (!p.isSet(QStringLiteral("path"))) {
        out << "--path is required" << Qt::endl;
        return 2;
    }
    const ConnectionSettings settings = connectionSettingsFrom(p);
    const QString data = p.value(QStringLiteral("data"));
    // Values below 1, including non-numeric text that toInt turns into 0, are raised to 1, so
    // every median has at least one sample.
    const int runs = qMax(1, p.value(QStringLiteral("runs")).toInt());
    const QString json = data + QStringLiteral("/dataset.json");
    try {
        // The generator runs only when dataset.json is missing, so an existing folder is reused as
        // it is. A nonzero exit code from python3 ends the run through UserError.
        if (!QFileInfo::exists(json)) {
            const QStringList args{p.value(QStringLiteral("generator")),
                                   QStringLiteral("-W"),
                                   QStringLiteral("20"),
                                   QStringLiteral("-G"),
                                   QStringLiteral("20000"),
                                   QStringLiteral("-N"),
                                   QStringLiteral("20000"),
                                   QStringLiteral("-o"),
                                   data};
            out << "generating: python3 " << args.join(QLatin1Char(' ')) << Qt::endl;
            if (QProcess::execute(QStringLiteral("python3"), args) != 0)
                throw UserError(QStringLiteral("the generator failed"));
        }
        // The account set is rebuilt empty on every run, so the import and the stock comparison
        // start from nothing.
        makeEmptyAccountSet(settings);

        SessionScope scope;
        Session &s = scope.get();
        s.CurrentOperator = QStringLiteral("超级用户");
        // The connection must be open and the lookup lists loaded before importDocuments uses the
        // session. db is only another name for the session's connection.
        s.AdoConn.open(settings);
        s.lists().LoadLookupLists(s.AdoConn);
        Database &db = s.AdoConn;

        // The byte and CPU counters and the total timer start before the file is read, so their
        // deltas cover both reading and importing. The read time alone is reported separately as
        // readMs.
        const qint64 written0 = bytesWritten();
        const qint64 cancelled0 = bytesCancelled();
        const double cpu0 = cpuSeconds();
        QElapsedTimer total;
        total.start();
        ImportFile file;
        {
            QFile f(json);
            if (!f.open(QIODevice::ReadOnly) || !file.load(f.readAll()))
                throw UserError(QStringLiteral("cannot read %1: %2").arg(json, file.error()));
        }
        const double readMs = msSince(total);
        // VmHWM is the peak resident size so far, so this value shows the peak reached by parsing
        // the file, before any import work.
        const QString afterRead = memoryLine("VmHWM:");
        const qint64 half = file.lineCount() / 2;
        double halfMs = -1;
        qint64 halfLines = 0;
        ImportSink sink;
        int refused = 0;
        // refused counts locally only to cap the printout at five lines. The reported total comes
        // from summary.refused.
        sink.refused = [&](int position, const QString &why) {
            if (++refused <= 5)
                out << "  refused " << position << ": " << why << Qt::endl;
        };
        sink.progress = [&](int done, qint64 lines) {
            // The first progress call whose line count reaches half fixes halfMs and halfLines; -1
            // marks halfMs as not yet set. Example: 400,000 lines gives half = 200,000. If the
            // call reporting 203,000 lines comes at 41,000 ms, the first-half rate is 203,000 / 41
            // s, about 4,951 lines/s.
            if (halfMs < 0 && lines >= half) {
                halfMs = msSince(total);
                halfLines = lines;
            }
            // The carriage return rewrites the rate line in place on stderr. qMax keeps the
            // divisor at 1 ms or more on early calls.
            std::fprintf(stderr, "\r%d/%d documents, %lld lines, %.0f lines/s", done, file.documentCount(), qlonglong(lines),
                         lines / qMax(0.001, msSince(total) / 1000.0));
        };
        // A --group of 0 asks for the engine's own documents-per-transaction, as the option text
        // says.
        const ImportSummary summary = importDocuments(s, file, true, sink, p.value(QStringLiteral("group")).toInt());
        const double importMs = msSince(total);
        const double importCpu = cpuSeconds() - cpu0;
        std::fprintf(stderr, "\n");
        const qint64 written = bytesWritten() - written0;
        const qint64 cancelled = bytesCancelled() - cancelled0;

        // Rates are lines per second of wall time, read time included. The second-half rate uses
        // the lines and time left after the half mark, so a second/first ratio below 1 means the
        // import slowed as the tables grew.
        const double rate = summary.lines / (importMs / 1000.0);
        const double firstRate = halfLines / (halfMs / 1000.0);
        const double secondRate = (summary.lines - halfLines) / ((importMs - halfMs) / 1000.0);
        out << "import: " << summary.saved << " documents saved, " << summary.refused << " refused, " << summary.lines << " lines in "
            << QString::number(importMs / 1000.0, 'f', 1) << " s (reading the file " << QString::number(readMs / 1000.0, 'f', 1)
            << " s): " << qRound64(rate) << " lines/s" << Qt::endl;
        out << "  CPU time of the program " << QString::number(importCpu, 'f', 1) << " s: " << qRound64(summary.lines / importCpu)
            << " lines per CPU second" << Qt::endl;
        out << "  first half " << qRound64(firstRate) << " lines/s, second half " << qRound64(secondRate) << " lines/s (second/first "
            << QString::number(secondRate / firstRate, 'f', 2) << ")" << Qt::endl;
        out << "  peak memory after reading the file " << afterRead << ", after the import " << memoryLine("VmHWM:") << Qt::endl;
        if (settings.engine == Engine::Sqlite) {
            // Disk figures are printed only for SQLite, where the database is a local file whose
            // size can be read. Dividing by 1048576 turns bytes into MiB.
            const qint64 size = QFileInfo(settings.sqliteFile).size();
            out << "  written to disk " << QString::number((written - cancelled) / 1048576.0, 'f', 0) << " MB for a database of "
                << QString::number(size / 1048576.0, 'f', 0) << " MB (files written " << QString::number(written / 1048576.0, 'f', 0)
                << " MB, of which " << QString::number(cancelled / 1048576.0, 'f', 0) << " MB deleted before reaching the disk)"
                << Qt::endl;
        }

        int pairs = 0;
        // The comparison runs after the import and before the integrity check and the reports.
        const int mismatches = compareStock(db, data + QStringLiteral("/expected_stock.csv"), &pairs);
        out << "stock: " << pairs << " warehouse and goods pairs expected, " << mismatches << " mismatches" << Qt::endl;
        QElapsedTimer checkTime;
        checkTime.start();
        const QStringList findings = checkAccountSet(db);
        out << "check: " << (findings.isEmpty() ? QStringLiteral("未发现问题") : findings.first()) << " (" << findings.size()
            << " findings, " << QString::number(msSince(checkTime) / 1000.0, 'f', 1) << " s)" << Qt::endl;

        // analyze refreshes the planner statistics after the bulk load, so the timed queries are
        // planned on the imported data.
        db.exec(QStringLiteral("analyze"));
        // The program's date is fixed at 2025-12-31 for the reports, matching the period in the
        // heading. It is reset with a null QDate once they are done.
        setToday(QDate(2025, 12, 31));
        int rows = 0;
        // The count and sum over all lines is the baseline, and each report is also printed as a
        // multiple of it. Example: a report median of 84 ms against a 12 ms scan prints 7.0x scan.
        const double bare = medianMs(runs, [&] {
            Query q(db, QStringLiteral("select count(*), sum(num) from t_inoutd"));
            q.exec();
            q.next();
        });
        out << "reports (median of " << runs << ", every box empty, period 2025-12-01 to 2025-12-31):" << Qt::endl;
        out << "  bare scan of t_inoutd: " << QString::number(bare, 'f', 1) << " ms" << Qt::endl;
        const double aggregate = medianMs(runs, [&] {
            Query q(db, QStringLiteral("select storage,name,sum(num) from t_inoutd group by storage,name"));
            q.setForwardOnly(true);
            q.exec();
            // rows is reset on each run, so it ends holding the group count of the last run.
            rows = 0;
            while (q.next())
                ++rows;
        });
        out << "  bare aggregate of the lines per warehouse and goods: " << QString::number(aggregate, 'f', 1) << " ms, " << rows << " rows"
            << Qt::endl;
        const ReportConditions month = ReportConditions::defaults();
        for (int code : {3003, 3004, 3005, 3016, 3009}) {
            // rows is overwritten by each report's runs and printed together with that report's
            // median.
            const double t = medianMs(runs, [&] { rows = runReportQuery(db, code, month).rowCount(); });
            out << "  " << code << " " << reportTitle(code) << ": " << QString::number(t, 'f', 1) << " ms, " << rows << " rows, "
                << QString::number(t / bare, 'f', 1) << "x scan" << Qt::endl;
        }
        setToday(QDate());
        out << "peak memory " << memoryLine("VmHWM:") << "\n" << loadAverageLine(loadAtStart) << Qt::endl;
        // Status 1 is also returned after the database and user errors caught below.
        return mismatches == 0 && findings.isEmpty() && summary.refused == 0 ? 0 : 1;
    } catch (const DbError &e) {
        out << "database error: " << e.message() << Qt::endl;
    } catch (const UserError &e) {
        out << e.message() << Qt::endl;
    }
    return 1;
}
