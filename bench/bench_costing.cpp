// Re-costing under 移动加权平均 on a large account set: switching the whole set (safety copy and
// re-costing of every goods in one transaction), and saving / deleting a back-dated purchase of one goods
// that has many later movements (every later line of that goods is re-costed inside the save).
//
//   velmora-bench-costing --engine sqlite --path /tmp/velmora-bench/large.db [--later 10000] [--saves 20]
//   velmora-bench-costing --engine pg --host /tmp/velmora-dev-pg --port 5432 --user postgres --path velmora_large
//
// The account set is generated first when it does not exist (as velmora-bench does). The run switches it
// to moving average (and leaves it so) and adds `later` one-unit sales of the first goods after the plan's
// last day, once; run the document benchmark on a freshly generated set.

#include "account_generator.h"
#include "bench_setup.h"

#include "app/session.h"
#include "data/costing.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "data/recosting.h"
#include "documents/demo_data.h"
#include "documents/document_logic.h"
#include "maintenance/costing_switch.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

using namespace velmora;

namespace {

QTextStream out(stdout);

// One-unit sales of the goods after the plan's last day, written directly (heads, lines, balance rows),
// `count` in all; returns how many the set already had.
int addLaterSales(Database &db, const QString &goods, const QString &storage, const QDate &after, int count)
{
    Query have(db, QStringLiteral("select count(*) from t_inout where id like 'BCOST%'"));
    have.exec();
    const int existing = have.next() ? int(have.value(0).toLongLong()) : 0;
    if (existing >= count)
        return existing;
    Transaction t(db);
    Query head(db, QStringLiteral("insert into t_inout(billtype,id,makedate,depa,total,give,maker,operator) "
                                  "values(2002,:id,:makedate,'',10,0,'','bench')"));
    Query line(db, QStringLiteral("insert into t_inoutd(id,name,unit,storage,unitprice,num,price,remark,cost) "
                                  "values(:id,:name,'',:storage,10,1,10,'',0)"));
    Query balance(db, QStringLiteral("insert into t_balance(billtype,id,makedate,type,depa,mode,mustprice,inprice,outprice,maker,remark) "
                                     "values(2002,:id,:makedate,'销售','','收入',10,0,0,'','')"));
    for (int i = existing; i < count; ++i) {
        const QString id = QStringLiteral("BCOST%1").arg(i, 6, 10, QLatin1Char('0'));
        const QDate day = after.addDays(1 + i / 50);
        head.bind(QStringLiteral("id"), id).bind(QStringLiteral("makedate"), day).exec();
        line.bind(QStringLiteral("id"), id).bind(QStringLiteral("name"), goods).bind(QStringLiteral("storage"), storage).exec();
        balance.bind(QStringLiteral("id"), id).bind(QStringLiteral("makedate"), day).exec();
    }
    t.commit();
    return existing;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString loadAtStart = loadAverage();
    QCommandLineParser p;
    p.addHelpOption();
    addConnectionOptions(p);
    p.addOption({QStringLiteral("scale"), QStringLiteral("large or demo"), QStringLiteral("scale"), QStringLiteral("large")});
    p.addOption({QStringLiteral("later"), QStringLiteral("later movements of the goods"), QStringLiteral("n"), QStringLiteral("10000")});
    p.addOption(
        {QStringLiteral("saves"), QStringLiteral("back-dated purchases saved and deleted"), QStringLiteral("n"), QStringLiteral("20")});
    p.process(app);
    if (!p.isSet(QStringLiteral("path"))) {
        out << "--path is required" << Qt::endl;
        return 2;
    }
    const PlanScale scale = p.value(QStringLiteral("scale")) == QLatin1String("demo") ? PlanScale::demo() : PlanScale::large();
    const ConnectionSettings settings = connectionSettingsFrom(p);
    const int later = p.value(QStringLiteral("later")).toInt();
    const int saves = qMax(1, p.value(QStringLiteral("saves")).toInt());
    try {
        if (!accountSetExists(settings))
            generateBenchAccountSet(settings, scale);
        upgradeBenchAccountSet(settings);
        QTemporaryDir home;
        SessionScope scope;
        Session &s = scope.get();
        s.AppDir = home.path() + QLatin1Char('/');
        s.CurrentAccountSet.code = QStringLiteral("bench");
        s.CurrentOperator = QStringLiteral("超级用户");
        s.AdoConn.open(settings);
        s.lists().LoadLookupLists(s.AdoConn);
        Database &db = s.AdoConn;
        {
            // Scoped: the safety copy needs no statement left open on the connection.
            Query lines(db, QStringLiteral("select count(*) from t_inoutd"));
            lines.exec();
            lines.next();
            out << "account set: " << lines.value(0).toLongLong() << " lines, " << s.lists().goods.Count() << " goods" << Qt::endl;
        }

        const LookupEntry goods = s.lists().goods.Items(0);
        const LookupEntry store = s.lists().warehouses.Items(0);
        QElapsedTimer t;
        double switchMs = -1;
        int changed = 0;
        if (costingMethod(db) != CostingMethod::MovingAverage) {
            t.start();
            const CostingSwitchResult r = switchCostingMethod(s, CostingMethod::MovingAverage, [](int done, int total) {
                if (done % 2000 == 0 || done == total)
                    std::fprintf(stderr, "\rre-costed %d/%d goods", done, total);
            });
            std::fprintf(stderr, "\n");
            if (!r.ok) {
                out << r.message << Qt::endl;
                return 1;
            }
            switchMs = t.nsecsElapsed() / 1e6;
            changed = r.changedLines;
        }
        addLaterSales(db, goods.id, store.id, scale.to, later);
        {
            Transaction tr(db);
            recostGoods(db, CostingMethod::MovingAverage, {goods.id});
            tr.commit();
        }
        Query movements(db, QStringLiteral("select count(*) from t_inoutd where name=:name"));
        movements.bind(QStringLiteral("name"), goods.id).exec();
        movements.next();
        const qlonglong goodsLines = movements.value(0).toLongLong();

        QList<double> saveMs, deleteMs, saveCpuMs, deleteCpuMs;
        for (int i = 0; i < saves; ++i) {
            Document d;
            d.code = 2001;
            d.date = scale.from;
            d.partner = s.lists().suppliers.Items(0).name;
            d.handler = s.lists().handlers.Items(0).name;
            DocumentLine l;
            l.goods = goods.name;
            l.unit = s.lists().units.Items(0).name;
            l.warehouse = store.name;
            l.quantity = QStringLiteral("1");
            l.unitPrice = QString::number(3 + i % 7);
            d.lines << l;
            t.restart();
            double cpu = cpuSeconds();
            checkDocument(s, d);
            const SaveResult r = storeDocument(s, d, 1);
            saveMs << msSince(t);
            saveCpuMs << (cpuSeconds() - cpu) * 1000;
            if (!r.ok) {
                out << r.fullMessage() << Qt::endl;
                return 1;
            }
            t.restart();
            cpu = cpuSeconds();
            deleteDocuments(s, 2001, {r.id});
            deleteMs << msSince(t);
            deleteCpuMs << (cpuSeconds() - cpu) * 1000;
        }
        out << "| measure | " << (settings.engine == Engine::Sqlite ? "SQLite" : "PostgreSQL") << " |\n|---|---|\n";
        if (switchMs >= 0)
            out << "| switch to 移动加权平均 (safety copy + re-costing every goods, one transaction) | "
                << QString::number(switchMs / 1000, 'f', 1) << " s, " << changed << " lines re-costed |\n";
        out << "| back-dated purchase of one goods with " << goodsLines << " lines: save, median / max (" << saves << ") | "
            << ms(median(saveMs)) << " / " << ms(*std::max_element(saveMs.begin(), saveMs.end())) << " |\n";
        out << "| the same saves, CPU time of the program, median | " << ms(median(saveCpuMs)) << " |\n";
        out << "| its deletion, median / max | " << ms(median(deleteMs)) << " / " << ms(*std::max_element(deleteMs.begin(), deleteMs.end()))
            << " |\n";
        out << "| the same deletions, CPU time of the program, median | " << ms(median(deleteCpuMs)) << " |\n\n"
            << loadAverageLine(loadAtStart) << Qt::endl;
    } catch (const DbError &e) {
        out << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
