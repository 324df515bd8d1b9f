/*
 * Helpers shared by the benchmark programs. Connection options on the command line become
 * ConnectionSettings, and an account set can be tested for, rebuilt empty, filled with generated
 * data and upgraded. generateBenchAccountSet first calls makeEmptyAccountSet, which discards any
 * existing data of that name. Process figures are read from Linux /proc files and getrusage; the
 * /proc readers return an empty string or -1 when a file or field is missing. Timing helpers give
 * per-run milliseconds and medians.
 */
#include "bench_setup.h"

#include "account_generator.h"
#include "data/schema.h"
#include "data/schema_upgrade.h"
#include "data/server_admin.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace velmora {

void addConnectionOptions(QCommandLineParser &p)
{
    p.addOption({QStringLiteral("engine"), QStringLiteral("sqlite or pg"), QStringLiteral("engine"), QStringLiteral("sqlite")});
    // Has no default; callers must check that it is set, as the report benchmark does.
    p.addOption({QStringLiteral("path"), QStringLiteral("SQLite file, or PostgreSQL database name"), QStringLiteral("path")});
    p.addOption({QStringLiteral("host"), QStringLiteral("PostgreSQL host or socket folder"), QStringLiteral("host")});
    p.addOption({QStringLiteral("port"), QStringLiteral("PostgreSQL port"), QStringLiteral("port"), QStringLiteral("5432")});
    p.addOption({QStringLiteral("user"), QStringLiteral("PostgreSQL user"), QStringLiteral("user"), QStringLiteral("postgres")});
}

ConnectionSettings connectionSettingsFrom(const QCommandLineParser &p)
{
    // Any engine value other than "pg" falls through to SQLite.
    if (p.value(QStringLiteral("engine")) == QLatin1String("pg")) {
        ConnectionSettings s;
        s.engine = Engine::Postgres;
        s.host = p.value(QStringLiteral("host"));
        // A port that is not a number becomes 0.
        s.port = p.value(QStringLiteral("port")).toInt();
        s.user = p.value(QStringLiteral("user"));
        s.database = p.value(QStringLiteral("path"));
        return s;
    }
    return ConnectionSettings::sqlite(p.value(QStringLiteral("path")));
}

bool accountSetExists(const ConnectionSettings &s)
{
    if (s.engine == Engine::Sqlite)
        return QFileInfo::exists(s.sqliteFile);
    // Clearing the database name connects to the server itself, since the database being asked
    // about may not exist.
    ConnectionSettings server = s;
    server.database.clear();
    return postgresDatabaseExists(server, s.database);
}

void makeEmptyAccountSet(const ConnectionSettings &s)
{
    if (s.engine == Engine::Postgres) {
        ConnectionSettings server = s;
        server.database.clear();
        // Drop then create, so an existing database of that name loses all its data.
        dropPostgresDatabase(server, s.database);
        createPostgresDatabase(server, s.database);
    } else {
        QDir().mkpath(QFileInfo(s.sqliteFile).absolutePath());
        // The -wal and -shm files go too, so no journal files of an earlier file remain beside the
        // new one.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(s.sqliteFile + suffix);
    }
    // Opening creates the new SQLite file or connects to the new database, which then gets the
    // schema.
    Database db;
    db.open(s);
    createSchema(db);
}

void generateBenchAccountSet(const ConnectionSettings &s, const PlanScale &scale)
{
    makeEmptyAccountSet(s);
    Database db;
    db.open(s);
    // Generating needs no durable commits; the benchmarks themselves run with the program's settings.
    if (s.engine == Engine::Sqlite)
        db.exec(QStringLiteral("pragma synchronous=off"));
    QElapsedTimer t;
    t.start();
    generateAccountSet(db, scale, QStringLiteral("超级用户"),
                       [&](qint64 n) { std::fprintf(stderr, "\r%lld documents, %.0f s", qlonglong(n), t.elapsed() / 1000.0); });
    // Refreshes the planner statistics after the bulk load, so the timed queries are planned
    // against the generated data.
    db.exec(s.engine == Engine::Sqlite ? QStringLiteral("analyze") : QStringLiteral("vacuum analyze"));
    // Ends the carriage-return progress line before the summary is printed.
    std::fprintf(stderr, "\n");
    Query n(db, QStringLiteral("select (select count(*) from t_inout) as docs, (select count(*) from t_inoutd) as lines"));
    n.exec();
    n.next();
    QTextStream(stdout) << "generated in " << QString::number(t.elapsed() / 1000.0, 'f', 1) << " s: " << n.integer(QStringLiteral("docs"))
                        << " goods documents, " << n.integer(QStringLiteral("lines")) << " lines" << Qt::endl;
}

void upgradeBenchAccountSet(const ConnectionSettings &settings)
{
    Database db;
    db.open(settings);
    upgradeAccountSet(db);
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // simplified() drops the trailing newline and collapses spaces. The first three fields are the
    // 1-, 5- and 15-minute load averages.
    const QList<QByteArray> fields = f.readAll().simplified().split(' ');
    return fields.size() < 3 ? QString() : QString::fromLatin1(fields[0] + ' ' + fields[1] + ' ' + fields[2]);
}

QString loadAverageLine(const QString &atStart)
{
    return QStringLiteral("Load average (1, 5, 15 min): %1 at the start, %2 at the end").arg(atStart, loadAverage());
}

// `field` includes its colon, for example "VmHWM:". The rest of the matching line is returned
// trimmed, such as "123456 kB".
QString memoryLine(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return QString::fromLatin1(line.mid(qstrlen(field))).trimmed();
    }
    return QString();
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Adds user and system time, whole seconds plus microseconds. Utime 2 s 400000 µs and stime 0
    // s 300000 µs give 2.7.
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

namespace {

// Returns -1 when /proc/self/io cannot be read or has no such field, so callers can tell that
// apart from zero bytes.
qint64 ioField(const QByteArray &field)
{
    QFile f(QStringLiteral("/proc/self/io"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().toLongLong();
    }
    return -1;
}

} // namespace

qint64 bytesWritten()
{
    return ioField("write_bytes:");
}

qint64 bytesCancelled()
{
    return ioField("cancelled_write_bytes:");
}

double msSince(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

QString ms(double v)
{
    // Two decimals below 10 ms and one above: 3.456 gives "3.46 ms" and 12.34 gives "12.3 ms".
    return QString::number(v, 'f', v < 10 ? 2 : 1) + QStringLiteral(" ms");
}

// Taken by value, so sorting leaves the caller's list unchanged. For an even count it returns the
// upper middle value.
double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double medianMs(int runs, const std::function<void()> &step)
{
    QList<double> times;
    // qMax makes a run count of zero or less still time one run, so median never sees an empty
    // list.
    for (int i = 0; i < qMax(1, runs); ++i) {
        QElapsedTimer one;
        one.start();
        step();
        times << msSince(one);
    }
    return median(times);
}

} // namespace velmora
