// A branch office on one PostgreSQL server: what a clerk waits for over a link with a given round-trip
// time, with the round trips the database layer counted and those the link itself saw.
//
//   bench/branch_link.sh                    (starts a throwaway server and the delaying proxy, runs this)
//   velmora-bench-link --server 127.0.0.1:5433 --proxy 127.0.0.1:6543 --control 6544 --user postgres
//                      --rtts 0,20,60 [--saves 5] [--import DATA-FOLDER] [--import-rtts 0]
//
// The account set (the demo plan: 1,500 documents) is generated on the server directly; every measure
// then runs through the proxy, which delays each chunk by half the round-trip time each way. Per RTT:
// entering the account set as the program does, saving and deleting a 20-line purchase bill (median),
// the browser's list of a month, 3003, 3005, 3009 and a payables ledger, and (at --import-rtts) the
// import of DATA-FOLDER/dataset.json into a new account set.

#include "account_generator.h"
#include "bench_setup.h"

#include "app/account_sets.h"
#include "app/clock.h"
#include "app/session.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "data/server_admin.h"
#include "documents/browser.h"
#include "documents/date_condition.h"
#include "documents/demo_data.h"
#include "documents/document_import.h"
#include "documents/document_logic.h"
#include "reports/ledger.h"
#include "reports/report_conditions.h"
#include "reports/report_runner.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velmora;
using namespace velmora::reports;

namespace {

// Measures how a round-trip delay on the database link stretches everyday operations, using a
// delaying proxy whose delay is set over its control port. main first writes a config.ini that
// points at the server and creates and fills the account set there directly. It then rewrites
// config.ini to point at the proxy. For each RTT it sets the proxy's delay and runs timed steps.
// Each step records wall time, the round trips the database layer counted, and the change in the
// proxy's own turn count. The rows are printed as a Markdown table, and after a completed run both
// databases are dropped.
QTextStream out(stdout);

// One line asked of the proxy's control port.
QString askProxy(int port, const QString &command)
{
    // The control connection always goes to the loopback address, whatever host --proxy names. A
    // socket that fails to open or connect is closed and reported as a UserError.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw UserError(QStringLiteral("the proxy's control port %1 does not answer").arg(port));
    }
    // Each command goes out as one newline-terminated line.
    const QByteArray line = (command + QLatin1Char('\n')).toUtf8();
    ::send(fd, line.constData(), size_t(line.size()), 0);
    QByteArray answer;
    char buffer[256];
    ssize_t n = 0;
    // Reading stops once the answer holds a newline or the peer closes or fails. Anything after
    // the first newline stays in the returned text, which is trimmed only at its ends.
    while (!answer.contains('\n') && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, n);
    ::close(fd);
    return QString::fromUtf8(answer).trimmed();
}

// Takes the second space-separated word of the proxy's stats answer as the turn count. An answer
// of fewer than two words gives -1, and a non-numeric second word gives 0 through toLongLong.
qint64 proxyTurns(int port)
{
    const QStringList words = askProxy(port, QStringLiteral("stats")).split(QLatin1Char(' '));
    return words.size() >= 2 ? words.at(1).toLongLong() : -1;
}

// Rewrites appDir/config.ini so that its data source is source, with login user and Net=1. Any
// lines already in the file are kept, apart from the ones replaced.
void writeConfig(const QString &appDir, const QString &source, const QString &user)
{
    QFile f(appDir + QStringLiteral("/config.ini"));
    QString text;
    if (f.open(QIODevice::ReadOnly)) {
        text = QString::fromUtf8(f.readAll());
        f.close();
    }
    // The data source line is replaced, the rest (the list of account sets) kept.
    QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Old Net, userid and datasource lines and the section header are dropped wherever they
    // appear, so repeated calls never pile up duplicates.
    lines.removeIf([](const QString &l) {
        return l.startsWith(QLatin1String("datasource=")) || l.startsWith(QLatin1String("Net=")) || l.startsWith(QLatin1String("userid="))
               || l == QLatin1String("[DataSource]");
    });
    // The new block already holds CRLF between its four lines. After the join, the file reads as
    // the [DataSource] section first, followed by the kept lines, each CRLF-terminated.
    lines.prepend(QStringLiteral("[DataSource]\r\nNet=1\r\nuserid=%1\r\ndatasource=%2").arg(user, source));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw UserError(QStringLiteral("cannot write %1").arg(f.fileName()));
    f.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
}

// One timed step. counted is the difference of the layer's DbStats across the step, and turns is
// the difference of the proxy's count.
struct Measure
{
    QString what;
    double ms = 0;
    DbStats counted;
    qint64 turns = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOption({QStringLiteral("server"), QStringLiteral("the server's host:port"), QStringLiteral("hostport")});
    p.addOption({QStringLiteral("proxy"), QStringLiteral("the proxy's host:port"), QStringLiteral("hostport")});
    p.addOption({QStringLiteral("control"), QStringLiteral("the proxy's control port"), QStringLiteral("port")});
    p.addOption({QStringLiteral("user"), QStringLiteral("login"), QStringLiteral("user"), QStringLiteral("postgres")});
    p.addOption({QStringLiteral("rtts"), QStringLiteral("round-trip times in ms"), QStringLiteral("list"), QStringLiteral("0,20,60")});
    p.addOption({QStringLiteral("saves"), QStringLiteral("bills saved and deleted per RTT"), QStringLiteral("n"), QStringLiteral("5")});
    p.addOption({QStringLiteral("import"), QStringLiteral("folder holding dataset.json"), QStringLiteral("folder")});
    p.addOption({QStringLiteral("import-rtts"), QStringLiteral("RTTs the import is measured at"), QStringLiteral("list"), QStringLiteral("0")});
    p.process(app);
    const QString server = p.value(QStringLiteral("server"));
    const QString proxy = p.value(QStringLiteral("proxy"));
    const int control = p.value(QStringLiteral("control")).toInt();
    const QString user = p.value(QStringLiteral("user"));
    // code names the account set, and through ConnectionSettings::postgres it also names the
    // database dropped at the end.
    const QString code = QStringLiteral("link_bench");
    try {
        QTemporaryDir dir;
        const QString appDir = dir.path();
        QDir(appDir).mkpath(QStringLiteral("data"));
        // config.ini points straight at the server while the account set is created and generated,
        // so the setup costs no delay.
        writeConfig(appDir, server, user);
        const PlanScale scale = PlanScale::demo();
        {
            const AccountSetResult made = createAccountSet(appDir + QLatin1Char('/'), code, QStringLiteral("分店"));
            if (!made.ok)
                throw UserError(QStringLiteral("the account set cannot be made: %1").arg(made.message));
        }
        std::fprintf(stderr, "generating the demo plan on the server\n");
        generateBenchAccountSet(ConnectionSettings::postgres(server, user, code), scale);
        // From here on config.ini names the proxy, so every later connection made from appDir's
        // settings passes through the delay.
        writeConfig(appDir, proxy, user);

        QList<QList<Measure>> table;
        QStringList rtts = p.value(QStringLiteral("rtts")).split(QLatin1Char(','));
        const QStringList importRtts = p.value(QStringLiteral("import-rtts")).split(QLatin1Char(','));
        for (const QString &rtt : std::as_const(rtts)) {
            // The delay is set before anything else in the row. A fresh session per RTT means
            // opening the account set is measured anew each time.
            askProxy(control, QStringLiteral("rtt ") + rtt);
            std::fprintf(stderr, "RTT %s ms\n", qPrintable(rtt));
            QList<Measure> row;
            SessionScope scope;
            Session &s = scope.get();
            s.AppDir = appDir + QLatin1Char('/');
            // Both counts are taken before the timer starts. In the braced initialiser the elapsed
            // time is read before the second proxyTurns call, because braced lists evaluate left
            // to right, so the control round trip stays untimed. A step that throws ends the whole
            // run.
            auto timed = [&](const QString &what, const std::function<void()> &step) {
                const DbStats before = s.AdoConn.stats();
                const qint64 turns = proxyTurns(control);
                QElapsedTimer t;
                t.start();
                step();
                Measure m{what, t.nsecsElapsed() / 1e6, s.AdoConn.stats() - before, proxyTurns(control) - turns};
                std::fprintf(stderr, "  %-28s %9.1f ms %5lld round trips (link %lld)\n", qPrintable(what), m.ms,
                             qlonglong(m.counted.roundTrips), qlonglong(m.turns));
                row << m;
            };
            timed(QStringLiteral("open the account set"), [&] {
                const EnterResult entered = enterAccountSet(s, code);
                if (!entered.ok())
                    throw UserError(entered.fullText());
            });
            s.CurrentOperator = QStringLiteral("超级用户");
            setToday(scale.to);
            DocumentPlanner planner(scale);
            // Values below 1 become 1, so the medians below always have a sample.
            const int saves = qMax(1, p.value(QStringLiteral("saves")).toInt());
            QList<Measure> saved, deleted;
            // Each bill is planned and its new names added outside the timer, so only the check
            // and store are timed, then the delete. row.takeLast moves each measure out of row, so
            // only the two medians end up in the table.
            for (int i = 0; i < saves; ++i) {
                Document d = planner.purchaseBill(20, scale.to);
                addNewNames(s.lists(), d);
                timed(QStringLiteral("save a 20-line bill"), [&] {
                    const CheckResult check = checkDocument(s, d);
                    const SaveResult r = storeDocument(s, d, 1);
                    if (!check.passed() || !r.ok)
                        throw UserError(QStringLiteral("save failed: ") + check.message + r.fullMessage());
                });
                saved << row.takeLast();
                timed(QStringLiteral("delete it"), [&] { deleteDocuments(s, 2001, {d.id}); });
                deleted << row.takeLast();
            }
            // Sorts a copy by ms and takes the element at size/2, which is the upper middle for
            // even counts. Example: saves of 30, 31, 35 and 40 ms give 35.
            auto medianOf = [](QList<Measure> list) {
                std::sort(list.begin(), list.end(), [](const Measure &a, const Measure &b) { return a.ms < b.ms; });
                return list.at(list.size() / 2);
            };
            row << medianOf(saved) << medianOf(deleted);
            timed(QStringLiteral("browser, one month"), [&] {
                ConditionInput in;
                in.from = QDate(scale.to.year(), scale.to.month(), 1);
                in.to = scale.to;
                runBrowserList(s, 2001, BuildCondition(s, 2001, in));
            });
            const ReportConditions month = ReportConditions::defaults();
            for (int report : {3003, 3005, 3009})
                timed(QStringLiteral("report %1").arg(report), [&] { runReportQuery(s.AdoConn, report, month); });
            timed(QStringLiteral("ledger 3022"), [&] {
                ReportConditions c = month;
                // The ledger uses the first supplier in the lookup list, or an empty partner when
                // the list has none.
                c.partner = s.lists().suppliers.Count() ? s.lists().suppliers.Items(0).name : QString();
                runLedger(s.AdoConn, 3022, c);
            });
            // RTTs are matched as text, so --import-rtts must spell them exactly as --rtts does:
            // 20 does not match 20.0.
            if (p.isSet(QStringLiteral("import")) && importRtts.contains(rtt)) {
                ImportFile file;
                QFile f(p.value(QStringLiteral("import")) + QStringLiteral("/dataset.json"));
                if (!f.open(QIODevice::ReadOnly) || !file.load(f.readAll()))
                    throw UserError(QStringLiteral("cannot read the import file: %1").arg(file.error()));
                const QString importCode = QStringLiteral("link_import");
                // The import database is dropped and rebuilt through the server directly. It is
                // then opened through the proxy, so only the import itself crosses the delay.
                dropPostgresDatabase(ConnectionSettings::postgres(server, user, QString()), importCode);
                makeEmptyAccountSet(ConnectionSettings::postgres(server, user, importCode));
                SessionScope importScope;
                Session &is = importScope.get();
                is.CurrentOperator = QStringLiteral("超级用户");
                is.AdoConn.open(ConnectionSettings::postgres(proxy, user, importCode));
                is.lists().LoadLookupLists(is.AdoConn);
                const DbStats before = is.AdoConn.stats();
                const qint64 turns = proxyTurns(control);
                QElapsedTimer t;
                t.start();
                // The empty sink means no progress or refusal callbacks run during this timing.
                const ImportSummary summary = importDocuments(is, file, true, {});
                Measure m{QStringLiteral("import %1 lines").arg(summary.lines), t.nsecsElapsed() / 1e6, is.AdoConn.stats() - before,
                          proxyTurns(control) - turns};
                std::fprintf(stderr, "  %-28s %9.1f ms %5lld round trips (link %lld), %d refused\n", qPrintable(m.what), m.ms,
                             qlonglong(m.counted.roundTrips), qlonglong(m.turns), summary.refused);
                row << m;
            }
            table << row;
        }

        // The header has one column per RTT plus the round-trip column. With the leading measure
        // column, the separator needs rtts.size() + 2 cells, which the loop adds after the first.
        out << "| measure |";
        for (const QString &rtt : std::as_const(rtts))
            out << " RTT " << rtt << " ms |";
        out << " round trips (layer / link) |\n|---|";
        for (int i = 0; i <= rtts.size(); ++i)
            out << "---|";
        out << "\n";
        // Rows follow the first RTT's measures by position. A later RTT's row that is shorter, for
        // example one without the import, prints a dash.
        for (int m = 0; m < table.first().size(); ++m) {
            out << "| " << table.first().at(m).what << " |";
            for (const QList<Measure> &row : std::as_const(table))
                out << " " << (m < row.size() ? ms(row.at(m).ms) : QStringLiteral("—")) << " |";
            // The round-trip column shows the last RTT's counts, or the first RTT's when the last
            // row lacks that measure.
            const Measure &last = table.last().size() > m ? table.last().at(m) : table.first().at(m);
            out << " " << last.counted.roundTrips << " / " << last.turns << " |\n";
        }
        out.flush();
        // The databases are dropped only on this completed path. A thrown error leaves both of
        // them on the server.
        dropPostgresDatabase(ConnectionSettings::postgres(server, user, QString()), code);
        dropPostgresDatabase(ConnectionSettings::postgres(server, user, QString()), QStringLiteral("link_import"));
    } catch (const UserError &e) {
        out << "error: " << e.message() << Qt::endl;
        return 1;
    } catch (const DbError &e) {
        out << "database error: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
